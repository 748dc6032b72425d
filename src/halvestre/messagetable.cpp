#include "halvestre/messagetable.h"

#include <algorithm>

#include "classlib/autoclose.h"
#include "classlib/edge.h"
#include "classlib/text.h"

namespace {

constexpr int MESSAGE_TABLE_ID = 1;

// A MESSAGE_RESOURCE_ENTRY without its text.
struct EntryHeader {
    WORD cbEntry;  // with this header
    WORD wFlags;
};

void ListBlock(const MESSAGE_RESOURCE_BLOCK& block, CByteView entries, CPrintBuf& listing) {
    // Wider than an id, so that the loop also ends after the largest one.
    for (ULONGLONG nID = block.LowId; nID <= block.HighId; nID++) {
        EntryHeader header = entries.Read<EntryHeader>().value_or(EntryHeader{});
        std::optional<CByteView> entry = entries.Slice(0, header.cbEntry);
        if (!entry || header.cbEntry < sizeof header)
            return;

        CByteView text = entry->From(sizeof header);
        std::wstring strText =
            header.wFlags & MESSAGE_RESOURCE_UNICODE ? text.ReadText() : ToWide(text.ReadText<char>());
        listing.Print(L"%08X   %s", static_cast<DWORD>(nID), strText.c_str());
        entries = entries.From(header.cbEntry);
    }
}

}  // namespace

void ListMessageTable(CByteView table, CPrintBuf& listing) {
    // Whatever the count says, the blocks end where the entries begin.
    size_t nBlocksEnd = table.Size();
    size_t nOffset = offsetof(MESSAGE_RESOURCE_DATA, Blocks);
    for (DWORD nBlocks = table.Read<DWORD>().value_or(0); nBlocks > 0; nBlocks--) {
        auto block = table.Read<MESSAGE_RESOURCE_BLOCK>(nOffset);
        nOffset += sizeof(MESSAGE_RESOURCE_BLOCK);
        if (!block || nOffset > nBlocksEnd)
            return;
        if (block->OffsetToEntries < nOffset)
            continue;
        nBlocksEnd = std::min<size_t>(nBlocksEnd, block->OffsetToEntries);
        ListBlock(*block, table.From(block->OffsetToEntries), listing);
    }
}

void ListModuleMessages(PCWSTR pszPath, CPrintBuf& listing) {
    CAutoModule hModule(LoadLibraryExW(pszPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (hModule.IsInvalid()) {
        listing.Print(L"Module could not be loaded.");
        return;
    }

    HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(MESSAGE_TABLE_ID), RT_MESSAGETABLE);
    if (!hResource) {
        listing.Print(L"Module doesn't contain a message table resource.");
        return;
    }

    const void* pvMsgTable = LockResource(LoadResource(hModule, hResource));
    VERIFY(pvMsgTable != NULL);

    // A damaged file can claim more bytes for the table than it has. The listing then ends where they do.
    GuardFaults(
        [&] {
            ListMessageTable({pvMsgTable, SizeofResource(hModule, hResource)}, listing);
        },
        [](EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; });
}
