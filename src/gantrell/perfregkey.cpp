#include "gantrell/perfregkey.h"

#include "classlib/registry.h"
#include "classlib/text.h"

DWORD CPerfRegKey::Open(Mode mode, HKEY hkeyRoot, const std::wstring& strSubkey) {
    if (mode == READ_ONLY)
        return RegOpenKeyExW(hkeyRoot, strSubkey.c_str(), 0, KEY_QUERY_VALUE, m_hkey.Receive());
    return RegCreateKeyExW(hkeyRoot, strSubkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, m_hkey.Receive(), nullptr);
}

DWORD CPerfRegKey::GetDWORD(PCWSTR pszName, DWORD& dwValue) const {
    DWORD dwRead = 0, cb = sizeof dwRead;
    DWORD dwErr = RegQueryValueExW(m_hkey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&dwRead), &cb);
    if (dwErr == NO_ERROR)
        dwValue = dwRead;
    return dwErr == ERROR_FILE_NOT_FOUND ? NO_ERROR : dwErr;
}

DWORD CPerfRegKey::SetDWORD(PCWSTR pszName, DWORD dwValue) const {
    return SetRegistryDword(m_hkey, pszName, dwValue);
}

DWORD CPerfRegKey::SetSZ(PCWSTR pszName, PCWSTR pszText) const {
    return SetRegistryText(m_hkey, pszName, pszText);
}

DWORD CPerfRegKey::SetMultiSZ(PCWSTR pszName, const std::wstring& strList) const {
    return SetRegistryText(m_hkey, pszName, strList, REG_MULTI_SZ);
}

std::wstring GetLanguageKeyName(LANGID idLanguage) {
    return FormatText(L"%03X", LOBYTE(idLanguage));
}
