// What every deliverable has before its own code runs: the Unicode check, assertions and a message box.
#pragma once

#include <windows.h>

// Ends the process with a message on a system without the wide API.
class CUnicodeCheck {
public:
    CUnicodeCheck();
};

inline const CUnicodeCheck g_unicodeCheck;

// What a failed assertion throws once the user has seen it.
class CFailure {};

// Shows a box captioned with the program's path. It reaches the user from a service too.
void ModuleMessageBox(PCSTR pszText);

// Shows the text and throws CFailure.
[[noreturn]] void FailAndBreak(PCSTR pszText);

[[noreturn]] void AssertFailed(PCSTR pszFile, int nLine, PCSTR pszExpression);

// An assertion. The condition is evaluated exactly once in every build, so it may do the work itself.
#define VERIFY(condition) ((condition) ? void() : AssertFailed(__FILE__, __LINE__, #condition))

// A BOOL function's outcome as an error code.
inline DWORD ErrorOf(BOOL fOk) {
    return fOk ? NO_ERROR : GetLastError();
}

// Whether an overlapped call will complete: one that succeeds at once signals and queues its packet too.
inline bool IsUnderWay(BOOL fOk) {
    return fOk || GetLastError() == ERROR_IO_PENDING;
}
