// The time service as its clients see it.
#pragma once

#include "classlib/autoclose.h"
#include "tests/support/wait.h"

inline constexpr WCHAR TIME_SERVICE[] = L"Larkspire Time";
inline constexpr WCHAR TIME_PIPE[] = L"\\\\.\\pipe\\Zembrook";

// Waits for the pipe to exist and be free.
inline CAutoFile ConnectToTimePipe(PCWSTR pszPipe = TIME_PIPE) {
    CAutoFile hPipe;
    WaitUntil(L"the time pipe takes a client", [&] {
        hPipe = CreateFileW(pszPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hPipe.IsInvalid())
            WaitNamedPipeW(pszPipe, 100);  // ends as soon as an instance is free
        return hPipe.IsValid();
    });
    return hPipe;
}

inline bool ReadTime(HANDLE hPipe, SYSTEMTIME& st) {
    DWORD cb;
    return ReadFile(hPipe, &st, sizeof st, &cb, nullptr) && cb == sizeof st;
}
