// A service's security descriptor: kept, and applied when the service is opened.
#include <windows.h>

#include <sddl.h>

#include "classlib/autoclose.h"
#include "classlib/common.h"
#include "standin/identity.h"
#include "standin/services.h"

namespace {

constexpr WCHAR SECURITY_VALUE[] = L"Stand-in security";
constexpr WCHAR DEFAULT_SECURITY[] = L"O:SYG:SYD:(A;;0x201fd;;;SY)(A;;0xf01ff;;;BA)(A;;0x2018d;;;AU)";

Descriptor LoadDescriptor(const std::wstring& strService) {
    Descriptor stored = LoadServiceValue(strService, SECURITY_VALUE);
    if (!stored.empty())
        return stored;

    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    ULONG cb = 0;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(DEFAULT_SECURITY, SDDL_REVISION_1, psd.Receive(),
                                                         &cb);
    auto pb = static_cast<BYTE*>(static_cast<void*>(psd));
    return Descriptor(pb, pb + cb);
}

DWORD GetRightsNeeded(SECURITY_INFORMATION si, DWORD dwForOwners, DWORD dwForDacl) {
    return (si & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION) ? dwForOwners : 0) |
           (si & DACL_SECURITY_INFORMATION ? dwForDacl : 0) |
           (si & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0);
}

}  // namespace

std::optional<DWORD> GrantServiceAccess(const std::wstring& strService, DWORD dwDesiredAccess) {
    CAutoHandle hProcessToken, hToken;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, hProcessToken.Receive()) ||
        !DuplicateToken(hProcessToken, SecurityImpersonation, hToken.Receive()))
        return std::nullopt;

    DWORD dwAudit = dwDesiredAccess & ACCESS_SYSTEM_SECURITY;
    if (dwAudit && !HoldsPrivilege(hToken, SE_SECURITY_NAME)) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return std::nullopt;
    }

    GENERIC_MAPPING mapping{0x2008D, 0x20002, 0x20170, SERVICE_ALL_ACCESS};
    DWORD dwAccess = dwDesiredAccess & ~ACCESS_SYSTEM_SECURITY;
    MapGenericMask(&dwAccess, &mapping);

    PRIVILEGE_SET privileges;
    DWORD cb = sizeof privileges, dwGranted = 0;
    BOOL fAllowed = dwAccess == 0;
    if (dwAccess)
        AccessCheck(LoadDescriptor(strService).data(), hToken, dwAccess, &mapping, &privileges, &cb,
                    &dwGranted, &fAllowed);
    if (fAllowed)
        return dwGranted | dwAudit;
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
}

DWORD ReadServiceSecurity(SC_HANDLE hService, SECURITY_INFORMATION si, Descriptor& descriptor) {
    auto name = UseService(hService, GetRightsNeeded(si, READ_CONTROL, READ_CONTROL));
    if (!name)
        return GetLastError();
    descriptor = Combine(si, LoadDescriptor(*name).data(), nullptr);
    return NO_ERROR;
}

DWORD WriteServiceSecurity(SC_HANDLE hService, SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) {
    auto name = UseService(hService, GetRightsNeeded(si, WRITE_OWNER, WRITE_DAC));
    if (!name)
        return GetLastError();
    if (!psd || !IsValidSecurityDescriptor(psd))
        return ERROR_INVALID_PARAMETER;
    return ErrorOf(StoreServiceValue(*name, SECURITY_VALUE, Combine(si, psd, LoadDescriptor(*name).data())));
}
