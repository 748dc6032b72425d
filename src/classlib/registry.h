// Registry values of any size, read without trusting their length or their terminators.
// Each function returns a Win32 error code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/byteview.h"

inline constexpr DWORD MAX_KEY_NAME_CHARS = 255;
inline constexpr DWORD MAX_VALUE_NAME_CHARS = 16383;

struct RegistryValue {
    DWORD dwType = REG_NONE;
    std::vector<BYTE> data;
};

DWORD QueryRegistryValue(HKEY hkey, PCWSTR pszName, RegistryValue& value);

DWORD SetRegistryText(HKEY hkey, PCWSTR pszName, const std::wstring& strText, DWORD dwType = REG_SZ);
DWORD SetRegistryDword(HKEY hkey, PCWSTR pszName, DWORD dwValue);

// The strings of a list in REG_MULTI_SZ form, up to the empty one that ends it.
std::vector<std::wstring> SplitMultiString(CByteView list);

// The reverse. The result's own terminator is the second NUL at the end.
std::wstring JoinMultiString(const std::vector<std::wstring>& strings);
