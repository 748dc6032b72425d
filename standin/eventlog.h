// Where the stand-in keeps the event logs, for tests that plant records which no honest writer would.
// A log is a key. Its records lie in blocks, one after another as in the system's log file, so that a reader
// gets many for one query: a block is a value named by the number of its first record, and holds each record
// behind its size until the block is full. The default value counts the records, and TAIL_VALUE says which
// block is the last and how long it is.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "classlib/autoclose.h"
#include "classlib/byteview.h"
#include "classlib/registry.h"
#include "classlib/rounding.h"
#include "classlib/text.h"
#include "standin/standin.h"

inline constexpr DWORD LOG_BLOCK_BYTES = 16 * 1024;
inline constexpr wchar_t TAIL_VALUE[] = L"Tail";

struct LogTail {
    DWORD nFirstRecord = 0;  // none before the first record
    DWORD cbBlock = 0;
};

inline CAutoRegKey OpenLogStore(PCWSTR pszLog) {
    return OpenStandinKey(FormatText(L"EventLog\\%s", pszLog));
}

inline std::wstring GetBlockValueName(DWORD nFirstRecord) {
    return FormatText(L"%010u", nFirstRecord);
}

// A block's record at an offset, if the block holds one there, and the offset of the next.
inline std::optional<CByteView> ReadBlockEntry(CByteView block, size_t& nOffset) {
    std::optional<DWORD> cb = block.Read<DWORD>(nOffset);
    std::optional<CByteView> record = cb ? block.Slice(nOffset + sizeof *cb, *cb) : std::nullopt;
    if (record)
        nOffset += sizeof *cb + RoundUp<size_t>(*cb, sizeof(DWORD));
    return record;
}

inline DWORD CountLogRecords(HKEY hkeyLog) {
    DWORD nRecords = 0, cb = sizeof nRecords;
    RegQueryValueExW(hkeyLog, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&nRecords), &cb);
    return nRecords;
}

// Gives each record its number and stores them. Returns a Win32 error code.
inline DWORD AppendToLogStore(HKEY hkeyLog, std::span<const std::vector<BYTE>> records) {
    CAutoHandle hMutex(CreateMutexW(nullptr, FALSE, L"Global\\Larkspire Stand-in EventLog"));
    WaitForSingleObject(hMutex, INFINITE);

    DWORD nRecords = CountLogRecords(hkeyLog);
    LogTail tail;
    DWORD cb = sizeof tail;
    RegQueryValueExW(hkeyLog, TAIL_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(&tail), &cb);
    // The last block is read only to be added to. What lies in it beyond its length is left by an append that
    // failed, and is not counted.
    std::optional<std::vector<BYTE>> block;
    DWORD dwErr = NO_ERROR;
    auto writeBlock = [&] {
        if (block && dwErr == NO_ERROR)
            dwErr = RegSetValueExW(hkeyLog, GetBlockValueName(tail.nFirstRecord).c_str(), 0, REG_BINARY,
                                   block->data(), block->size());
    };

    for (const std::vector<BYTE>& record : records) {
        DWORD cbEntry = sizeof(DWORD) + RoundUp<DWORD>(record.size(), sizeof(DWORD));
        if (tail.nFirstRecord == 0 || (tail.cbBlock > 0 && tail.cbBlock + cbEntry > LOG_BLOCK_BYTES)) {
            writeBlock();
            tail = {nRecords + 1, 0};
            block.emplace();
        } else if (!block) {
            RegistryValue stored;
            dwErr = QueryRegistryValue(hkeyLog, GetBlockValueName(tail.nFirstRecord).c_str(), stored);
            block = std::move(stored.data);
            block->resize(tail.cbBlock);
        }
        if (dwErr != NO_ERROR)
            break;

        DWORD cbRecord = record.size();
        size_t nEntry = block->size();
        block->resize(nEntry + cbEntry);
        BYTE* pbEntry = block->data() + nEntry;
        std::memcpy(pbEntry, &cbRecord, sizeof cbRecord);
        std::copy(record.begin(), record.end(), pbEntry + sizeof cbRecord);
        nRecords++;
        if (cbRecord >= sizeof(EVENTLOGRECORD))
            std::memcpy(pbEntry + sizeof cbRecord + offsetof(EVENTLOGRECORD, RecordNumber), &nRecords,
                        sizeof nRecords);
        tail.cbBlock = block->size();
    }
    writeBlock();
    // The count last, so that a reader never takes a record that is not stored yet.
    if (dwErr == NO_ERROR)
        dwErr =
            RegSetValueExW(hkeyLog, TAIL_VALUE, 0, REG_BINARY, reinterpret_cast<BYTE*>(&tail), sizeof tail);
    if (dwErr == NO_ERROR)
        dwErr = SetRegistryDword(hkeyLog, nullptr, nRecords);

    ReleaseMutex(hMutex);
    return dwErr;
}

inline DWORD AppendToLogStore(HKEY hkeyLog, const std::vector<BYTE>& record) {
    return AppendToLogStore(hkeyLog, std::span(&record, 1));
}
