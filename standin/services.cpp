// Handles to the service control manager and to services: what each names, and the rights that it carries.
#include "standin/services.h"

#include <map>

#include "classlib/thread.h"

namespace {

struct OpenObject {
    std::wstring strService;  // empty for the manager
    DWORD dwAccess;
};

CCriticalSection g_csHandles;
std::map<SC_HANDLE, OpenObject> g_handles;

SC_HANDLE Remember(SC_HANDLE h, PCWSTR pszService, DWORD dwAccess) {
    if (h) {
        CAutoLock lock(g_csHandles);
        g_handles[h] = {pszService, dwAccess};
    }
    return h;
}

std::optional<std::wstring> Use(SC_HANDLE h, bool fManager, DWORD dwAccess) {
    CAutoLock lock(g_csHandles);
    auto it = g_handles.find(h);
    if (it == g_handles.end() || it->second.strService.empty() != fManager)
        SetLastError(ERROR_INVALID_HANDLE);
    else if (dwAccess & ~it->second.dwAccess)
        SetLastError(ERROR_ACCESS_DENIED);
    else
        return it->second.strService;
    return std::nullopt;
}

CAutoRegKey OpenServiceKey(const std::wstring& strService) {
    CAutoRegKey hkey;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + strService).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                  hkey.Receive());
    return hkey;
}

}  // namespace

std::optional<std::wstring> UseService(SC_HANDLE hService, DWORD dwAccess) {
    return Use(hService, false, dwAccess);
}

bool UseManager(SC_HANDLE hSCM, DWORD dwAccess) {
    return Use(hSCM, true, dwAccess).has_value();
}

std::vector<BYTE> LoadServiceValue(const std::wstring& strService, PCWSTR pszValue) {
    RegistryValue value;
    QueryRegistryValue(OpenServiceKey(strService), pszValue, value);
    return value.data;
}

BOOL StoreServiceValue(const std::wstring& strService, PCWSTR pszValue, CByteView data) {
    DWORD dwErr =
        RegSetValueExW(OpenServiceKey(strService), pszValue, 0, REG_BINARY, data.Data(), data.Size());
    return dwErr == NO_ERROR || FailWith(dwErr);
}

STANDIN SC_HANDLE WINAPI Standin_OpenSCManagerW(LPCWSTR pszMachine, LPCWSTR pszDatabase, DWORD dwAccess) {
    if (!IsLocalMachine(pszMachine)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    DWORD dwGranted = dwAccess & (GENERIC_ALL | MAXIMUM_ALLOWED) ? SC_MANAGER_ALL_ACCESS : dwAccess;
    return Remember(OpenSCManagerW(nullptr, pszDatabase, dwAccess), L"", dwGranted);
}

STANDIN SC_HANDLE WINAPI Standin_OpenServiceW(SC_HANDLE hSCM, LPCWSTR pszName, DWORD dwAccess) {
    CAutoServiceHandle hService(OpenServiceW(hSCM, pszName, dwAccess));
    std::optional<DWORD> granted = hService.IsValid() ? GrantServiceAccess(pszName, dwAccess) : std::nullopt;
    return granted ? Remember(hService.Detach(), pszName, *granted) : nullptr;
}

STANDIN SC_HANDLE WINAPI Standin_CreateServiceW(SC_HANDLE hSCM, LPCWSTR pszName, LPCWSTR pszDisplayName,
                                                DWORD dwAccess, DWORD dwType, DWORD dwStartType,
                                                DWORD dwErrorControl, LPCWSTR pszPath, LPCWSTR pszGroup,
                                                LPDWORD pdwTag, LPCWSTR pszDependencies, LPCWSTR pszAccount,
                                                LPCWSTR pszPassword) {
    SC_HANDLE hService =
        CreateServiceW(hSCM, pszName, pszDisplayName, dwAccess, dwType, dwStartType, dwErrorControl, pszPath,
                       pszGroup, pdwTag, nullptr, pszAccount, pszPassword);
    if (!hService)
        return nullptr;
    StoreDependencies(pszName, pszDependencies);
    return Remember(hService, pszName, GrantServiceAccess(pszName, dwAccess).value_or(0));
}

STANDIN BOOL WINAPI Standin_CloseServiceHandle(SC_HANDLE h) {
    {
        CAutoLock lock(g_csHandles);
        g_handles.erase(h);
    }
    return CloseServiceHandle(h);
}
