// A service that writes down how it was started and the last control that it got.
#pragma once

#include <windows.h>

// Below HKEY_LOCAL_MACHINE. Its value "Heard" holds "start[first][second]" or "control 6".
inline constexpr WCHAR RECORDING_KEY[] = L"SOFTWARE\\Recording service";
inline constexpr WCHAR RECORDING_VALUE[] = L"Heard";

// On this user code the service stops slowly: it reports a stop pending with checkpoint 3 and wait hint 7000,
// and once the event is set, a stop with the exit code ERROR_SERVICE_SPECIFIC_ERROR and its own code 4242.
// No two of the figures are alike, so a field shown in another's place or not at all stands out.
inline constexpr DWORD STOP_WITH_CODES = 222;
inline constexpr WCHAR MAY_STOP_EVENT[] = L"Global\\Recording service may stop";
