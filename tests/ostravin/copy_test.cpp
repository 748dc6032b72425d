/*
 * Tests the unbuffered copier on real files, and makes it fail by hooking the system calls it
 * uses. CopyWithFault is the centre: its hooks on reading, writing and dequeuing share a list of
 * requests in flight and spoil the transfer of one block, and the Traffic it returns tells how the
 * copier behaved afterwards. The other tests cover sizes around a block, bad paths, failing calls,
 * read-only files and offsets above 4 GB.
 */
#include <algorithm>
#include <cstring>

#include "ostravin/filecopy.h"
#include "ostravin/iorequest.h"
#include "tests/ostravin/noise.h"
#include "tests/support/importhook.h"
#include "tests/support/test.h"

namespace {

constexpr DWORD BLOCK = 64 * 1024;
constexpr WCHAR SOURCE[] = L"C:\\source.bin";
constexpr WCHAR COPY[] = L"C:\\copy.bin";

bool AreEqual(PCWSTR pszFirst, PCWSTR pszSecond) {
    return ReadWholeFile(pszFirst) == ReadWholeFile(pszSecond);
}

// Fails as a system call does, with the error code set and FALSE returned, so a hook can return it
// directly.
BOOL FailWith(DWORD dwErr) {
    SetLastError(dwErr);
    return FALSE;
}

// The ways a transfer can go wrong. With AtOnce the call itself fails and nothing is queued; with
// OnCompletion it is queued and its completion reports an error; with Short it completes
// successfully but one byte under its count.
enum class Fault { None, AtOnce, OnCompletion, Short };

struct Traffic {
    BOOL fCopied = FALSE;
    // Requests still unfinished when the copier has returned. Anything but 0 means it left without
    // waiting for them.
    int nInFlight = 0;
    int nMostInFlight = 0;
    int nReadsAfterFault = 0;
};

// Copies while the read or the write of one block goes wrong.
Traffic CopyWithFault(Fault fault, bool fInWrite, DWORD nBlock) {
    Traffic traffic;
    // The request whose completion is to be spoiled. It is null before that request is issued and
    // again once it has come back.
    const OVERLAPPED* poDoomed = nullptr;
    // Becomes true when the copier is told of the fault, not when the doomed request is issued.
    // Reads issued between the two are legitimate and are not counted.
    bool fStruck = false;
    std::vector<const OVERLAPPED*> inFlight;

    auto transfer = [&](bool fWrite, auto pfn, HANDLE h, auto pv, DWORD cb, DWORD* pcb, OVERLAPPED* po) {
        traffic.nReadsAfterFault += fStruck && !fWrite;
        // A block is known by its offset: block 5 starts at 327680. The low half of the offset is
        // enough for the small file used here.
        if (fault != Fault::None && fWrite == fInWrite && po->Offset == nBlock * BLOCK) {
            // A request that fails at once never enters the list, since no completion will ever
            // take it out.
            fStruck = fault == Fault::AtOnce;
            if (fStruck)
                return FailWith(ERROR_CRC);
            poDoomed = po;
        }
        inFlight.push_back(po);
        traffic.nMostInFlight = std::max<int>(traffic.nMostInFlight, inFlight.size());
        return pfn(h, pv, cb, pcb, po);
    };
    // The hook passes the real function as the first argument, which transfer takes as pfn and
    // calls when the request is to go through.
    CImportHook read(ReadFile, [&](auto... arguments) { return transfer(false, arguments...); });
    CImportHook write(WriteFile, [&](auto... arguments) { return transfer(true, arguments...); });
    CImportHook dequeue(GetQueuedCompletionStatus, [&](auto pfn, HANDLE h, DWORD* pcb, ULONG_PTR* pnKey,
                                                       OVERLAPPED** ppo, DWORD dwWait) {
        BOOL fOk = pfn(h, pcb, pnKey, ppo, dwWait);
        // The real call has stored the finished request in *ppo, so it leaves the list before its
        // outcome is changed.
        std::erase(inFlight, *ppo);
        if (*ppo != poDoomed)
            return fOk;
        poDoomed = nullptr;
        fStruck = true;
        // FALSE together with a request in *ppo is how a completion port reports a transfer that
        // failed, as opposed to a wait that did.
        if (fault == Fault::OnCompletion)
            return FailWith(ERROR_CRC);
        // A full block now reports 65535 bytes instead of 65536, although the call succeeds.
        --*pcb;
        return fOk;
    });

    traffic.fCopied = CopyFileUnbuffered(SOURCE, COPY);
    traffic.nInFlight = inFlight.size();
    return traffic;
}

// Removes the files when it goes, whatever the test's outcome.
struct ScratchFiles {
    std::vector<PCWSTR> files;
    ~ScratchFiles() {
        for (PCWSTR pszFile : files)
            DeleteFileW(pszFile);
    }
};

// An offset beyond the end is allowed: the write extends the file and leaves a gap before it.
void WriteAt(HANDLE hFile, LONGLONG nOffset, const std::vector<BYTE>& bytes) {
    DWORD cb;
    Ensure(SetFilePointerEx(hFile, {.QuadPart = nOffset}, nullptr, FILE_BEGIN) &&
               WriteFile(hFile, bytes.data(), bytes.size(), &cb, nullptr),
           L"write into the source");
}

// Compares a piece at a time, so that neither file has to fit in memory. Returns the first offset that
// differs, or -1.
LONGLONG FirstDifference(PCWSTR pszFirst, PCWSTR pszSecond) {
    constexpr DWORD PIECE = 4 * 1024 * 1024;
    auto open = [](PCWSTR pszFile) {
        CAutoFile hFile(CreateFileW(pszFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        Ensure(hFile.IsValid(), L"open a file to compare");
        return hFile;
    };
    CAutoFile hFirst = open(pszFirst), hSecond = open(pszSecond);
    std::vector<BYTE> first(PIECE), second(PIECE);
    for (LONGLONG nOffset = 0;; nOffset += PIECE) {
        DWORD cbFirst, cbSecond;
        Ensure(ReadFile(hFirst, first.data(), PIECE, &cbFirst, nullptr) &&
                   ReadFile(hSecond, second.data(), PIECE, &cbSecond, nullptr),
               L"read the files to compare");
        // memcmp for speed: this is compiled without optimisation.
        if (cbFirst != cbSecond || std::memcmp(first.data(), second.data(), cbFirst) != 0) {
            // Only the common length is searched. If one file is the beginning of the other, the
            // search runs to the end of the shorter, and that end is the offset returned: 10 for
            // files of 10 and 12 equal bytes.
            auto itEnd = first.begin() + std::min(cbFirst, cbSecond);
            return nOffset + (std::mismatch(first.begin(), itEnd, second.begin()).first - first.begin());
        }
        // Both reads were empty, so the files have ended together without a difference.
        if (cbFirst == 0)
            return -1;
    }
}

}  // namespace

TEST_CASE("a copy equals its source at every size, also over a longer file") {
    // The sizes fall, so each copy after the first replaces a longer file and must not keep its
    // tail. They include one block exactly, a byte more and a byte less, and an empty file.
    for (size_t cb : {3'000'001, 65'537, 65'536, 65'535, 1, 0}) {
        CAPTURE(cb);
        WriteWholeFile(SOURCE, MakeNoise(cb));
        CHECK(CopyFileUnbuffered(SOURCE, COPY));
        CHECK(AreEqual(SOURCE, COPY));
    }
}

TEST_CASE("a missing source, a missing folder and a copy onto itself fail and harm nothing") {
    WriteWholeFile(SOURCE, MakeNoise(100));
    // The existing file is the target here, and it must survive a source that cannot be opened.
    // Noise depends on its size alone, so the last check can make the same 100 bytes again.
    CHECK(!CopyFileUnbuffered(L"C:\\missing.bin", SOURCE));
    CHECK(!CopyFileUnbuffered(SOURCE, L"C:\\missing\\copy.bin"));
    CHECK(!CopyFileUnbuffered(SOURCE, SOURCE));
    CHECK(ReadWholeFile(SOURCE) == MakeNoise(100));
}

TEST_CASE("a transfer that fails or falls short fails the copy, once the others have drained") {
    // Thirteen blocks, numbered 0 to 12, the last with only 100 bytes. The faults below hit the
    // first, a middle and the last one.
    WriteWholeFile(SOURCE, MakeNoise(12 * BLOCK + 100));
    Traffic sound = CopyWithFault(Fault::None, false, 0);
    CHECK(sound.fCopied);
    // The copier is expected to keep four requests going, so most faults strike while others are
    // pending.
    CHECK(sound.nMostInFlight == 4);

    // Counted after one good copy, so that anything a first copy opens for the rest of the process
    // is not taken for a leak.
    int nHandles = CountHandles(GetCurrentProcessId());
    for (Fault fault : {Fault::AtOnce, Fault::OnCompletion, Fault::Short}) {
        for (bool fInWrite : {false, true}) {
            for (DWORD nBlock : {0, 5, 12}) {
                INFO("fault ", static_cast<int>(fault), ", write ", fInWrite, ", block ", nBlock);
                Traffic traffic = CopyWithFault(fault, fInWrite, nBlock);
                CHECK(!traffic.fCopied);
                CHECK(traffic.nInFlight == 0);
                CHECK(traffic.nReadsAfterFault == 0);
            }
        }
    }
    CHECK(CountHandles(GetCurrentProcessId()) == nHandles);
}

TEST_CASE("a failed size query or final cut fails the copy") {
    WriteWholeFile(SOURCE, MakeNoise(100));
    {
        // The block ends this hook before the next is set, so that the second copy gets past the
        // size query and fails at the cut.
        CImportHook hook(GetFileSizeEx, [](auto...) { return FailWith(ERROR_CRC); });
        CHECK(!CopyFileUnbuffered(SOURCE, COPY));
    }
    CImportHook hook(SetEndOfFile, [](auto...) { return FailWith(ERROR_CRC); });
    CHECK(!CopyFileUnbuffered(SOURCE, COPY));
}

TEST_CASE("the copy of a read-only file is read-only and has its exact size") {
    constexpr WCHAR LOCKED[] = L"C:\\locked.bin", LOCKED_COPY[] = L"C:\\locked copy.bin";
    auto isReadOnly = [](PCWSTR pszFile) {
        DWORD dwAttributes = GetFileAttributesW(pszFile);
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a file that does
        // not exist yet would count as read-only and the hook would refuse to create the copy.
        return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY);
    };
    WriteWholeFile(LOCKED, MakeNoise(100));
    REQUIRE(SetFileAttributesW(LOCKED, FILE_ATTRIBUTE_READONLY));

    // Windows refuses everybody, but Wine lets the host's root write to a read-only file.
    CImportHook hook(CreateFileW, [&](auto pfn, PCWSTR pszFile, DWORD dwAccess, auto... rest) {
        return (dwAccess & GENERIC_WRITE) && isReadOnly(pszFile) ? INVALID_HANDLE_VALUE
                                                                 : pfn(pszFile, dwAccess, rest...);
    });
    CHECK(CopyFileUnbuffered(LOCKED, LOCKED_COPY));
    CHECK(AreEqual(LOCKED, LOCKED_COPY));
    CHECK(isReadOnly(LOCKED_COPY));
}

TEST_CASE("a request reaches beyond 4 GB, and the stand-in refuses one that is not aligned") {
    CAutoFile hFile(CreateFileW(L"C:\\sparse.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_FLAG_NO_BUFFERING | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    CIORequest whole, ragged;
    REQUIRE((whole.AllocBuffer(BLOCK) && ragged.AllocBuffer(100)));
    // The far offset is 5 GB. Cut to 32 bits it would be 1 GB, and the file size checked below
    // would give that away.
    LARGE_INTEGER liFar{.QuadPart = 5LL << 30}, liOdd{.QuadPart = 100}, liSize;
    CHECK(whole.Write(hFile, &liFar));
    CHECK(whole.GetOffset() == liFar.QuadPart);
    CHECK((GetFileSizeEx(hFile, &liSize) && liSize.QuadPart == liFar.QuadPart + BLOCK));

    // Unbuffered access needs offsets and lengths in whole sectors. The three calls break this in
    // turn with an offset, a length and a file position of 100.
    CHECK(ErrorOf(whole.Read(hFile, &liOdd)) == ERROR_INVALID_PARAMETER);
    CHECK(ErrorOf(ragged.Write(hFile)) == ERROR_INVALID_PARAMETER);
    CHECK(ErrorOf(SetFilePointerEx(hFile, liOdd, nullptr, FILE_BEGIN)) == ERROR_INVALID_PARAMETER);
}

TEST_CASE("a sparse source a little above 4 GB is copied whole") {
    constexpr WCHAR HUGE_SOURCE[] = L"C:\\huge.bin", HUGE_COPY[] = L"C:\\huge copy.bin";
    constexpr LONGLONG FOUR_GB = 1LL << 32, SIZE = FOUR_GB + 3 * BLOCK + 1'000;
    // Declared before the file handles, so that it is destroyed after them: a file still open
    // without delete sharing could not be deleted.
    ScratchFiles scratch{{HUGE_SOURCE, HUGE_COPY}};

    // Data only where a 32-bit size or offset would lose it: at the start, across 4 GB and in the ragged
    // tail. The host stores nothing for the rest.
    {
        CAutoFile hFile(CreateFileW(HUGE_SOURCE, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        REQUIRE(hFile.IsValid());
        WriteAt(hFile, 0, MakeNoise(BLOCK));
        WriteAt(hFile, FOUR_GB - BLOCK / 2, MakeNoise(BLOCK + 1));
        // The last 1'000 of these bytes lie in the ragged block, the 2'000 before them in the full
        // block ahead of it.
        WriteAt(hFile, SIZE - 3'000, MakeNoise(3'000));
    }

    CHECK(CopyFileUnbuffered(HUGE_SOURCE, HUGE_COPY));
    // No access rights are needed to ask for the size.
    CAutoFile hCopy(CreateFileW(HUGE_COPY, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER liSize{};
    CHECK((GetFileSizeEx(hCopy, &liSize) && liSize.QuadPart == SIZE));
    hCopy.Close();
    CHECK(FirstDifference(HUGE_SOURCE, HUGE_COPY) == -1);
}
