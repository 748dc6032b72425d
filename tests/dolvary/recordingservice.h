// A service that writes down how it was started and the last control that it got.
#pragma once

#include <windows.h>

// Below HKEY_LOCAL_MACHINE. Its value "Heard" holds "start[first][second]" or "control 6".
inline constexpr WCHAR RECORDING_KEY[] = L"SOFTWARE\\Recording service";
inline constexpr WCHAR RECORDING_VALUE[] = L"Heard";
