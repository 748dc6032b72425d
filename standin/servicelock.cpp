// The lock on the service database. It is a named event, so that it ends with the process that holds it.
#include "classlib/autoclose.h"
#include "classlib/text.h"
#include "standin/services.h"

namespace {

constexpr WCHAR LOCK_EVENT[] = L"Global\\Larkspire stand-in service database lock";
constexpr WCHAR OWNER_VALUE[] = L"Owner";
constexpr WCHAR TICK_VALUE[] = L"Taken at";

CAutoRegKey OpenLockKey() {
    return OpenStandinKey(L"Service lock");
}

bool IsLocked() {
    return CAutoHandle(OpenEventW(SYNCHRONIZE, FALSE, LOCK_EVENT)).IsValid();
}

}  // namespace

STANDIN SC_LOCK WINAPI Standin_LockServiceDatabase(SC_HANDLE hSCM) {
    if (!UseManager(hSCM, SC_MANAGER_LOCK))
        return nullptr;
    CAutoHandle hLock(CreateEventW(nullptr, TRUE, FALSE, LOCK_EVENT));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SetLastError(ERROR_SERVICE_DATABASE_LOCKED);
        return nullptr;
    }

    CAutoRegKey hkey = OpenLockKey();
    SetRegistryText(hkey, OWNER_VALUE, L".\\" + GetThreadUserName());
    SetRegistryDword(hkey, TICK_VALUE, GetTickCount());
    return hLock.Detach();
}

STANDIN BOOL WINAPI Standin_UnlockServiceDatabase(SC_LOCK scLock) {
    return CloseHandle(scLock) || FailWith(ERROR_INVALID_SERVICE_LOCK);
}

STANDIN BOOL WINAPI Standin_QueryServiceLockStatusW(SC_HANDLE hSCM, LPQUERY_SERVICE_LOCK_STATUSW pStatus,
                                                    DWORD cb, LPDWORD pcbNeeded) {
    if (!UseManager(hSCM, SC_MANAGER_QUERY_LOCK_STATUS))
        return FALSE;

    bool fLocked = IsLocked();
    RegistryValue owner, tick;
    if (fLocked) {
        QueryRegistryValue(OpenLockKey(), OWNER_VALUE, owner);
        QueryRegistryValue(OpenLockKey(), TICK_VALUE, tick);
    }
    std::wstring strOwner = CByteView(owner.data).ReadText();
    *pcbNeeded = sizeof *pStatus + (strOwner.size() + 1) * sizeof(WCHAR);
    if (cb < *pcbNeeded)
        return FailWith(ERROR_INSUFFICIENT_BUFFER);

    DWORD dwNow = GetTickCount();
    *pStatus = {fLocked, wcscpy(reinterpret_cast<PWSTR>(pStatus + 1), strOwner.c_str()),
                (dwNow - CByteView(tick.data).Read<DWORD>().value_or(dwNow)) / 1000};
    return TRUE;
}

STANDIN BOOL WINAPI Standin_StartServiceW(SC_HANDLE hService, DWORD nArguments, LPCWSTR* ppszArguments) {
    if (!UseService(hService, SERVICE_START))
        return FALSE;
    return IsLocked() ? FailWith(ERROR_SERVICE_DATABASE_LOCKED)
                      : StartServiceW(hService, nArguments, ppszArguments);
}
