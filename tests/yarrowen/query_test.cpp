#include "tests/support/importhook.h"
#include "tests/support/test.h"
#include "tests/zembrook/timeclient.h"
#include "yarrowen/timequery.h"

// Wine hands a pipe's server its own token whatever the client allows, so the open itself is checked.
TEST_CASE("the client lets the pipe's server identify it, and no more") {
    CAutoFile hPipe(CreateNamedPipeW(TIME_PIPE, PIPE_ACCESS_OUTBOUND, 0, 1, 16, 16, 0, nullptr));
    CBackground server([&] {
        SYSTEMTIME st;
        GetSystemTime(&st);
        DWORD cb;
        ConnectNamedPipe(hPipe, nullptr);
        WriteFile(hPipe, &st, sizeof st, &cb, nullptr);
        FlushFileBuffers(hPipe);
    });

    std::wstring strOpened;
    DWORD dwFlags = 0;
    CImportHook hook(
        CreateFileW, [&](auto pfn, PCWSTR pszName, DWORD dwAccess, DWORD dwShare, SECURITY_ATTRIBUTES* psa,
                         DWORD dwDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplate) {
            strOpened = pszName;
            dwFlags = dwFlagsAndAttributes;
            return pfn(pszName, dwAccess, dwShare, psa, dwDisposition, dwFlagsAndAttributes, hTemplate);
        });
    SYSTEMTIME st;
    CHECK(QueryServerTime(L".", st) == NO_ERROR);
    server.Join();

    CHECK(strOpened == TIME_PIPE);
    CHECK((dwFlags & SECURITY_SQOS_PRESENT) != 0);
    CHECK((dwFlags & SECURITY_DELEGATION) == SECURITY_IDENTIFICATION);  // the two bits of the level
}
