#include "bench/figure.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/zembrook/timeclient.h"

namespace {

constexpr WCHAR BARE_PIPE[] = L"\\\\.\\pipe\\BareTime";

// The least that a time server can do.
[[noreturn]] void ServeBare() {
    CAutoFile hPipe(CreateNamedPipeW(BARE_PIPE, PIPE_ACCESS_OUTBOUND, 0, 1, 16, 16, 1000, nullptr));
    for (;;) {
        SYSTEMTIME st;
        DWORD cb;
        ConnectNamedPipe(hPipe, nullptr);
        GetSystemTime(&st);
        WriteFile(hPipe, &st, sizeof st, &cb, nullptr);
        FlushFileBuffers(hPipe);
        DisconnectNamedPipe(hPipe);
    }
}

double SecondsForClients(PCWSTR pszPipe) {
    ConnectToTimePipe(pszPipe);  // the server may still be starting
    return SecondsFor([=] {
        SYSTEMTIME st;
        for (int n = 0; n < 2000; n++)
            Ensure(ReadTime(ConnectToTimePipe(pszPipe), st), L"read the time");
    });
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1)
        ServeBare();

    CProgram bare(BuildPath(L"bin/bench_zembrook.exe"), L"serve");
    CProgram service(ProductPath(L"Zembrook.exe"), L"/debug");
    ReportAtLeast(
        "zembrook: answers a second, service / bare pipe loop",
        MedianRatio([] { return SecondsForClients(BARE_PIPE); }, [] { return SecondsForClients(TIME_PIPE); }),
        0.7);
}
