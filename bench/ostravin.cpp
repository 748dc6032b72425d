#include <windows.h>

#include <psapi.h>

#include "bench/figure.h"
#include "classlib/iocp.h"
#include "ostravin/filecopy.h"
#include "ostravin/iorequest.h"
#include "tests/ostravin/noise.h"
#include "tests/support/wait.h"

namespace {

constexpr DWORD BLOCK = 64 * 1024;
constexpr DWORD SMALL_BYTES = 4 * 1024 * 1024;
constexpr DWORD LARGE_BYTES = 256 * 1024 * 1024;
constexpr WCHAR SOURCE[] = L"C:\\source.bin";
constexpr WCHAR COPY[] = L"C:\\copy.bin";

// A block at a time, so that the peak of memory is the copier's.
void WriteSource(DWORD cbTotal) {
    CAutoFile hFile(CreateFileW(SOURCE, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<BYTE> block = MakeNoise(BLOCK);
    for (DWORD n = 0, cb; n < cbTotal / BLOCK; n++)
        Ensure(WriteFile(hFile, block.data(), BLOCK, &cb, nullptr), L"write the source");
}

// The same four requests, with no checks and no final cut.
BOOL CopyBare() {
    constexpr DWORD FLAGS = FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED;
    CAutoFile hSrc(
        CreateFileW(SOURCE, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FLAGS, nullptr));
    CAutoFile hDst(CreateFileW(COPY, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FLAGS, nullptr));
    SetFilePointer(hDst, LARGE_BYTES, nullptr, FILE_BEGIN);
    SetEndOfFile(hDst);
    CIOCP iocp(0);
    iocp.AssociateHandle(hSrc, true);
    iocp.AssociateHandle(hDst, false);

    CIORequest requests[4];
    LARGE_INTEGER liNext{};
    auto readNext = [&](CIORequest& request) {
        if (liNext.QuadPart < LARGE_BYTES)
            request.Read(hSrc, &liNext);
        liNext.QuadPart += BLOCK;
    };
    for (CIORequest& request : requests) {
        request.AllocBuffer(BLOCK);
        readNext(request);
    }
    for (DWORD n = 0, cb; n < 2 * (LARGE_BYTES / BLOCK); n++) {
        ULONG_PTR fWasRead;
        OVERLAPPED* po;
        iocp.GetStatus(&fWasRead, &cb, &po);
        if (fWasRead)
            static_cast<CIORequest*>(po)->Write(hDst);
        else
            readNext(*static_cast<CIORequest*>(po));
    }
    return TRUE;
}

Measurement Timed(BOOL (*pfnCopy)()) {
    return [=] {
        DeleteFileW(COPY);
        return SecondsFor([=] { Ensure(pfnCopy(), L"copy"); });
    };
}

double PeakMemoryAfterCopying(DWORD cb) {
    WriteSource(cb);
    Ensure(CopyFileUnbuffered(SOURCE, COPY), L"copy");
    PROCESS_MEMORY_COUNTERS counters;
    Ensure(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters), L"read the memory in use");
    return counters.PeakWorkingSetSize;
}

}  // namespace

int main() {
    double dSmallPeak = PeakMemoryAfterCopying(SMALL_BYTES);
    ReportAtMost("ostravin: peak memory, 256 MB / 4 MB", PeakMemoryAfterCopying(LARGE_BYTES) / dSmallPeak,
                 1.05);

    Measurement copier = Timed([] { return CopyFileUnbuffered(SOURCE, COPY); });
    ReportAtLeast("ostravin: speed / bare loop of four requests", MedianRatio(Timed(CopyBare), copier, 15),
                  0.9);
    Report("ostravin: speed / CopyFileW",
           MedianRatio(Timed([] { return CopyFileW(SOURCE, COPY, FALSE); }), copier));
}
