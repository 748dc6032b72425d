// Asking a machine's time service for its time.
#pragma once

#include <windows.h>

#include <string_view>

// "." is this machine. Returns a Win32 error code, ERROR_TIMEOUT when the server is silent for seconds; on
// success the time is a valid one, in UTC.
DWORD QueryServerTime(std::wstring_view server, SYSTEMTIME& stUtc);
