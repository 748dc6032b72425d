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

BOOL FailWith(DWORD dwErr) {
    SetLastError(dwErr);
    return FALSE;
}

enum class Fault { None, AtOnce, OnCompletion, Short };

struct Traffic {
    BOOL fCopied = FALSE;
    int nInFlight = 0;
    int nMostInFlight = 0;
    int nReadsAfterFault = 0;
};

// Copies while the read or the write of one block goes wrong.
Traffic CopyWithFault(Fault fault, bool fInWrite, DWORD nBlock) {
    Traffic traffic;
    const OVERLAPPED* poDoomed = nullptr;
    bool fStruck = false;
    std::vector<const OVERLAPPED*> inFlight;

    auto transfer = [&](bool fWrite, auto pfn, HANDLE h, auto pv, DWORD cb, DWORD* pcb, OVERLAPPED* po) {
        traffic.nReadsAfterFault += fStruck && !fWrite;
        if (fault != Fault::None && fWrite == fInWrite && po->Offset == nBlock * BLOCK) {
            fStruck = fault == Fault::AtOnce;
            if (fStruck)
                return FailWith(ERROR_CRC);
            poDoomed = po;
        }
        inFlight.push_back(po);
        traffic.nMostInFlight = std::max<int>(traffic.nMostInFlight, inFlight.size());
        return pfn(h, pv, cb, pcb, po);
    };
    CImportHook read(ReadFile, [&](auto... arguments) { return transfer(false, arguments...); });
    CImportHook write(WriteFile, [&](auto... arguments) { return transfer(true, arguments...); });
    CImportHook dequeue(GetQueuedCompletionStatus, [&](auto pfn, HANDLE h, DWORD* pcb, ULONG_PTR* pnKey,
                                                       OVERLAPPED** ppo, DWORD dwWait) {
        BOOL fOk = pfn(h, pcb, pnKey, ppo, dwWait);
        std::erase(inFlight, *ppo);
        if (*ppo != poDoomed)
            return fOk;
        poDoomed = nullptr;
        fStruck = true;
        if (fault == Fault::OnCompletion)
            return FailWith(ERROR_CRC);
        --*pcb;
        return fOk;
    });

    traffic.fCopied = CopyFileUnbuffered(SOURCE, COPY);
    traffic.nInFlight = inFlight.size();
    return traffic;
}

}  // namespace

TEST_CASE("a copy equals its source at every size, also over a longer file") {
    for (size_t cb : {3'000'001, 65'537, 65'536, 65'535, 1, 0}) {
        CAPTURE(cb);
        WriteWholeFile(SOURCE, MakeNoise(cb));
        CHECK(CopyFileUnbuffered(SOURCE, COPY));
        CHECK(AreEqual(SOURCE, COPY));
    }
}

TEST_CASE("a missing source, a missing folder and a copy onto itself fail and harm nothing") {
    WriteWholeFile(SOURCE, MakeNoise(100));
    CHECK(!CopyFileUnbuffered(L"C:\\missing.bin", SOURCE));
    CHECK(!CopyFileUnbuffered(SOURCE, L"C:\\missing\\copy.bin"));
    CHECK(!CopyFileUnbuffered(SOURCE, SOURCE));
    CHECK(ReadWholeFile(SOURCE) == MakeNoise(100));
}

TEST_CASE("a transfer that fails or falls short fails the copy, once the others have drained") {
    WriteWholeFile(SOURCE, MakeNoise(12 * BLOCK + 100));
    Traffic sound = CopyWithFault(Fault::None, false, 0);
    CHECK(sound.fCopied);
    CHECK(sound.nMostInFlight == 4);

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
    LARGE_INTEGER liFar{.QuadPart = 5LL << 30}, liOdd{.QuadPart = 100}, liSize;
    CHECK(whole.Write(hFile, &liFar));
    CHECK(whole.GetOffset() == liFar.QuadPart);
    CHECK((GetFileSizeEx(hFile, &liSize) && liSize.QuadPart == liFar.QuadPart + BLOCK));

    CHECK(ErrorOf(whole.Read(hFile, &liOdd)) == ERROR_INVALID_PARAMETER);
    CHECK(ErrorOf(ragged.Write(hFile)) == ERROR_INVALID_PARAMETER);
    CHECK(ErrorOf(SetFilePointerEx(hFile, liOdd, nullptr, FILE_BEGIN)) == ERROR_INVALID_PARAMETER);
}
