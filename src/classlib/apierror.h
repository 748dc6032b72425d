// The box that names a failed system call and gives the system's text for its error.
#pragma once

#include <windows.h>

// Each program that shows the box defines this as its name followed by " Error".
extern const PCWSTR g_pszErrorCaption;

// With an owner, the box keeps the user from that window until it is answered.
void ReportApiError(PCWSTR pszFunction, DWORD dwErr, HWND hwndOwner = nullptr);
