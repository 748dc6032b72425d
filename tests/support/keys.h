// Registry keys and values that a test makes for itself.
#pragma once

#include "classlib/registry.h"
#include "tests/support/wait.h"

inline CAutoRegKey CreateTestKey(HKEY hkeyParent, const std::wstring& strPath, DWORD dwOptions = 0) {
    CAutoRegKey hkey;
    Ensure(RegCreateKeyExW(hkeyParent, strPath.c_str(), 0, nullptr, dwOptions, KEY_ALL_ACCESS, nullptr,
                           hkey.Receive(), nullptr) == ERROR_SUCCESS,
           L"create the key " + strPath);
    return hkey;
}

// Stores the bytes as they are, whether or not they suit the type.
inline void SetTestValue(HKEY hkey, const std::wstring& strName, DWORD dwType, CByteView data) {
    Ensure(RegSetValueExW(hkey, strName.c_str(), 0, dwType, data.Data(), data.Size()) == ERROR_SUCCESS,
           L"set the value " + strName);
}

inline void SetTestText(HKEY hkey, const std::wstring& strName, const std::wstring& strText,
                        DWORD dwType = REG_SZ) {
    SetTestValue(hkey, strName, dwType, {strText.c_str(), (strText.size() + 1) * sizeof(WCHAR)});
}

// Empty when the value is missing.
inline std::vector<BYTE> ReadTestValue(HKEY hkey, PCWSTR pszName = nullptr) {
    RegistryValue value;
    QueryRegistryValue(hkey, pszName, value);
    return value.data;
}

inline std::wstring ReadTestText(HKEY hkey, PCWSTR pszName = nullptr) {
    return CByteView(ReadTestValue(hkey, pszName)).ReadText();
}
