// Message tables made to order, and module files that hold them.
#pragma once

#include "classlib/rounding.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"
#include "tests/support/window.h"

using Bytes = std::vector<BYTE>;

struct MessageBlock {
    DWORD dwLowId;
    Strings texts;
};

template <class T>
void Poke(Bytes& bytes, size_t nOffset, const T& value) {
    std::memcpy(&bytes.at(nOffset), &value, sizeof value);
}

constexpr size_t OffsetOfBlock(size_t nBlock) {
    return offsetof(MESSAGE_RESOURCE_DATA, Blocks) + nBlock * sizeof(MESSAGE_RESOURCE_BLOCK);
}

inline void AppendEntry(Bytes& table, const std::wstring& strText) {
    constexpr size_t HEADER_BYTES = offsetof(MESSAGE_RESOURCE_ENTRY, Text);
    size_t nOffset = table.size();
    size_t cbText = (strText.size() + 1) * sizeof(WCHAR);
    size_t cbEntry = RoundUp(HEADER_BYTES + cbText, sizeof(DWORD));
    // Its length is a WORD, which a longer text would wrap into a smaller entry than the test means.
    if (cbEntry > 0xFFFF)
        ThrowTestError(L"an entry of a message table holds at most 65,535 bytes");
    table.resize(nOffset + cbEntry);
    Poke<DWORD>(table, nOffset, MAKELONG(cbEntry, MESSAGE_RESOURCE_UNICODE));
    std::memcpy(&table[nOffset + HEADER_BYTES], strText.c_str(), cbText);
}

inline Bytes BuildTable(const std::vector<MessageBlock>& blocks) {
    Bytes table(OffsetOfBlock(blocks.size()));
    Poke<DWORD>(table, 0, blocks.size());
    for (size_t nBlock = 0; const auto& [dwLowId, texts] : blocks) {
        Poke(table, OffsetOfBlock(nBlock++),
             MESSAGE_RESOURCE_BLOCK{dwLowId, DWORD(dwLowId + texts.size() - 1), DWORD(table.size())});
        for (const std::wstring& strText : texts)
            AppendEntry(table, strText);
    }
    return table;
}

// A table whose blocks all list the one run of entries, so that a small module makes a long listing.
inline Bytes SharedTable(DWORD dwBlocks, const Strings& texts) {
    const DWORD cEntries = texts.size();
    Bytes table(OffsetOfBlock(dwBlocks));
    Poke(table, 0, dwBlocks);
    for (DWORD n = 0; n < dwBlocks; n++)
        Poke(table, OffsetOfBlock(n),
             MESSAGE_RESOURCE_BLOCK{n * cEntries, n * cEntries + cEntries - 1,
                                    DWORD(OffsetOfBlock(dwBlocks))});
    for (const std::wstring& strText : texts)
        AppendEntry(table, strText);
    return table;
}

// Returns the path of a new module in a folder of this name.
inline std::wstring WriteMessageModule(const std::wstring& strFolder, Bytes table, WORD wResourceID = 1) {
    std::wstring strPath = CopyToFolder(ProductPath(L"Halvestre.exe"), L"C:\\" + strFolder);
    HANDLE hUpdate = BeginUpdateResourceW(strPath.c_str(), TRUE);
    Ensure(hUpdate &&
               UpdateResourceW(hUpdate, RT_MESSAGETABLE, MAKEINTRESOURCEW(wResourceID),
                               MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), table.data(), table.size()) &&
               EndUpdateResourceW(hUpdate, FALSE),
           L"write " + strPath);
    return strPath;
}
