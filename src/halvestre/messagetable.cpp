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

// A table whose blocks share one run of entries lists millions of lines out of a small module, and an append
// costs far more than the few characters of most lines: so the lines reach the buffer a batch at a time.
class CLineBatch {
public:
    explicit CLineBatch(CPrintBuf& listing) : m_listing(listing) {}

    // "%08X   %s", without a call to the formatter for each line.
    void Add(DWORD dwID, std::wstring_view text) {
        constexpr WCHAR DIGITS[] = L"0123456789ABCDEF";
        for (int nShift = 28; nShift >= 0; nShift -= 4)
            m_strLines += DIGITS[(dwID >> nShift) & 0xF];
        m_strLines += L"   ";
        m_strLines += text;
        if (m_strLines.size() >= BATCH_CHARS)
            Flush();
    }

    void Flush() {
        m_listing.Print(L"%s", m_strLines.c_str());
        m_strLines.clear();
    }

private:
    static constexpr size_t BATCH_CHARS = 8192;

    CPrintBuf& m_listing;
    std::wstring m_strLines;
};

void ListBlock(const MESSAGE_RESOURCE_BLOCK& block, CByteView entries, CLineBatch& batch) {
    // Wider than an id, so that the loop also ends after the largest one.
    for (ULONGLONG nID = block.LowId; nID <= block.HighId; nID++) {
        EntryHeader header = entries.Read<EntryHeader>().value_or(EntryHeader{});
        std::optional<CByteView> entry = entries.Slice(0, header.cbEntry);
        if (!entry || header.cbEntry < sizeof header)
            return;

        CByteView text = entry->From(sizeof header);
        batch.Add(static_cast<DWORD>(nID),
                  header.wFlags & MESSAGE_RESOURCE_UNICODE ? text.ReadText() : ToWide(text.ReadText<char>()));
        entries = entries.From(header.cbEntry);
    }
}

void ListBlocks(CByteView table, CLineBatch& batch) {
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
        ListBlock(*block, table.From(block->OffsetToEntries), batch);
    }
}

}  // namespace

void ListMessageTable(CByteView table, CPrintBuf& listing) {
    CLineBatch batch(listing);
    ListBlocks(table, batch);
    batch.Flush();
}

bool ListModuleMessages(PCWSTR pszPath, CPrintBuf& listing) {
    CAutoModule hModule(LoadLibraryExW(pszPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (hModule.IsInvalid()) {
        listing.Print(L"Module could not be loaded.");
        return true;
    }

    HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(MESSAGE_TABLE_ID), RT_MESSAGETABLE);
    if (!hResource) {
        listing.Print(L"Module doesn't contain a message table resource.");
        return true;
    }

    const void* pvMsgTable = LockResource(LoadResource(hModule, hResource));
    VERIFY(pvMsgTable != NULL);

    // A damaged file can claim more bytes for the table than it has. The listing then ends where they do; the
    // batch stays outside the guard, which abandons the walk at a fault, so that the lines read before it are
    // kept.
    CLineBatch batch(listing);
    try {
        GuardFaults(
            [&] {
                ListBlocks({pvMsgTable, SizeofResource(hModule, hResource)}, batch);
            },
            [](EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; });
        batch.Flush();
    } catch (const CFailure&) {
        // The walk fails only where the buffer refuses a batch.
        return false;
    }
    return true;
}
