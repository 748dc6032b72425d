// The English counter titles. Wine's Perflib\009 cannot be written, so whoever creates that key gets an
// ordinary one that starts with the same values.
#include "classlib/autoclose.h"
#include "classlib/registry.h"
#include "standin/standin.h"

namespace {

bool IsTitlesKey(HKEY hkeyParent, PCWSTR pszSubkey) {
    CAutoRegKey hkey;
    return pszSubkey && std::wstring_view(pszSubkey).ends_with(L"009") &&
           RegOpenKeyExW(hkeyParent, pszSubkey, 0, KEY_QUERY_VALUE, hkey.Receive()) == NO_ERROR &&
           hkey == HKEY_PERFORMANCE_TEXT;
}

LSTATUS OpenWritableTitles(REGSAM samDesired, HKEY* phkey) {
    std::wstring strKey = std::wstring(STANDIN_KEY) + L"\\Counter titles";
    LSTATUS lErr = RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, samDesired, phkey);
    if (lErr != ERROR_FILE_NOT_FOUND)
        return lErr;

    CAutoRegKey hkey;
    RegCreateKeyW(HKEY_LOCAL_MACHINE, strKey.c_str(), hkey.Receive());
    for (PCWSTR pszName : {L"Counter", L"Help"}) {
        RegistryValue value;
        if (QueryRegistryValue(HKEY_PERFORMANCE_TEXT, pszName, value) == NO_ERROR)
            RegSetValueExW(hkey, pszName, 0, REG_MULTI_SZ, value.data.data(), value.data.size());
    }
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, samDesired, phkey);
}

}  // namespace

STANDIN LSTATUS WINAPI Standin_RegCreateKeyExW(HKEY hkeyParent, LPCWSTR pszSubkey, DWORD dwReserved,
                                               LPWSTR pszClass, DWORD dwOptions, REGSAM samDesired,
                                               LPSECURITY_ATTRIBUTES psa, PHKEY phkey,
                                               LPDWORD pdwDisposition) {
    if (!IsTitlesKey(hkeyParent, pszSubkey))
        return RegCreateKeyExW(hkeyParent, pszSubkey, dwReserved, pszClass, dwOptions, samDesired, psa, phkey,
                               pdwDisposition);
    if (pdwDisposition)
        *pdwDisposition = REG_OPENED_EXISTING_KEY;
    return OpenWritableTitles(samDesired, phkey);
}
