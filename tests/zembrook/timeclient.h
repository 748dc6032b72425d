// The time service as its clients see it.
#pragma once

#include "classlib/autoclose.h"
#include "tests/support/wait.h"

inline constexpr WCHAR TIME_SERVICE[] = L"Larkspire Time";
inline constexpr WCHAR TIME_PIPE[] = L"\\\\.\\pipe\\Zembrook";

// Waits for the pipe to exist and be free.
inline CAutoFile ConnectToTimePipe(PCWSTR pszPipe = TIME_PIPE) {
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < PATIENCE_MS;) {
        CAutoFile hPipe(CreateFileW(pszPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (hPipe.IsValid())
            return hPipe;
        if (!WaitNamedPipeW(pszPipe, 100))
            Sleep(1);
    }
    ThrowTestError(L"the time pipe never took a client");
}

inline bool ReadTime(HANDLE hPipe, SYSTEMTIME& st) {
    DWORD cb;
    return ReadFile(hPipe, &st, sizeof st, &cb, nullptr) && cb == sizeof st;
}
