// GetSecurityInfo and its kin. Wine keeps the descriptors of kernel objects, window objects and keys. It
// loses a file's entries and only pretends for printers, shares, services and kernel objects by name.
#include <windows.h>

#include <aclapi.h>
#include <lmerr.h>
#include <sddl.h>

#include <functional>

#include "classlib/autoclose.h"
#include "classlib/common.h"
#include "classlib/registry.h"
#include "classlib/securityinfo.h"
#include "classlib/text.h"
#include "standin/services.h"

namespace {

constexpr WCHAR PRINTERS_KEY[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr WCHAR SHARES_KEY[] = L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";
constexpr WCHAR DEFAULT_DESCRIPTOR[] = L"O:BAG:SYD:(A;;GA;;;BA)(A;;GR;;;WD)";

constexpr SECURITY_INFORMATION PARTS[] = {OWNER_SECURITY_INFORMATION, GROUP_SECURITY_INFORMATION,
                                          DACL_SECURITY_INFORMATION, SACL_SECURITY_INFORMATION};

// One call: it reads the parts that si names into *ppsdRead or, without that, writes them from psdWrite.
struct Request {
    SECURITY_INFORMATION si;
    PSECURITY_DESCRIPTOR* ppsdRead;
    PSECURITY_DESCRIPTOR psdWrite;

    ACCESS_MASK NeededAccess() const {
        ACCESS_MASK dwAccess = si & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0;
        if (ppsdRead)
            return dwAccess | READ_CONTROL;
        if (si & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION))
            dwAccess |= WRITE_OWNER;
        return dwAccess | (si & DACL_SECURITY_INFORMATION ? WRITE_DAC : 0);
    }

    SECURITY_INFORMATION Parts() const { return si & 0xF; }
};

std::wstring ToText(PSECURITY_DESCRIPTOR psd, SECURITY_INFORMATION si) {
    CAutoLocal<PWSTR> pszText;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(psd, SDDL_REVISION_1, si, pszText.Receive(),
                                                         nullptr);
    return pszText.IsValid() ? std::wstring(pszText) : L"";
}

DWORD FromText(const std::wstring& strText, PSECURITY_DESCRIPTOR* ppsd) {
    return ErrorOf(ConvertStringSecurityDescriptorToSecurityDescriptorW(strText.c_str(), SDDL_REVISION_1,
                                                                        ppsd, nullptr));
}

// An object whose descriptor the stand-in keeps itself, as text, one value a part.
DWORD OnStored(const std::wstring& strObject, const Request& request) {
    CAutoRegKey hkey = OpenStandinKey(L"Object security");
    CAutoLocal<PSECURITY_DESCRIPTOR> psdDefault;
    FromText(DEFAULT_DESCRIPTOR, psdDefault.Receive());

    std::wstring strRead;
    for (SECURITY_INFORMATION siPart : PARTS) {
        std::wstring strValue = FormatText(L"%s, part %u", strObject.c_str(), siPart);
        RegistryValue value;
        if (!(request.si & siPart))
            continue;
        if (request.psdWrite)
            SetRegistryText(hkey, strValue.c_str(), ToText(request.psdWrite, siPart));
        else if (QueryRegistryValue(hkey, strValue.c_str(), value) == NO_ERROR)
            strRead += CByteView(value.data).ReadText();
        else
            strRead += ToText(psdDefault, siPart);
    }
    return request.ppsdRead ? FromText(strRead, request.ppsdRead) : NO_ERROR;
}

DWORD OnFile(HANDLE hFile, const Request& request) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hFile, &info))
        return GetLastError();
    return OnStored(FormatText(L"File %X:%X", info.nFileIndexHigh, info.nFileIndexLow), request);
}

DWORD OnService(SC_HANDLE hService, const Request& request) {
    if (request.psdWrite)
        return WriteServiceSecurity(hService, request.Parts(), request.psdWrite);

    Descriptor descriptor;
    DWORD dwErr = ReadServiceSecurity(hService, request.Parts(), descriptor);
    if (dwErr == NO_ERROR)
        *request.ppsdRead =
            std::memcpy(LocalAlloc(LPTR, descriptor.size()), descriptor.data(), descriptor.size());
    return dwErr;
}

DWORD OnHandle(HANDLE h, SE_OBJECT_TYPE seType, const Request& request) {
    if (seType == SE_FILE_OBJECT)
        return OnFile(h, request);
    if (seType == SE_SERVICE)
        return OnService(static_cast<SC_HANDLE>(h), request);
    if (request.psdWrite)
        return ErrorOf(SetKernelObjectSecurity(h, request.Parts(), request.psdWrite));
    return GetSecurityInfo(h, SE_KERNEL_OBJECT, request.si, nullptr, nullptr, nullptr, nullptr,
                           request.ppsdRead);
}

// A name of another type than the one tried fails with ERROR_INVALID_HANDLE.
HANDLE OpenKernelObject(PCWSTR pszName, ACCESS_MASK dwAccess) {
    for (auto pfnOpen : {OpenEventW, OpenMutexW, OpenSemaphoreW, OpenFileMappingW, OpenWaitableTimerW}) {
        HANDLE h = pfnOpen(dwAccess, FALSE, pszName);
        if (h || GetLastError() != ERROR_INVALID_HANDLE)
            return h;
    }
    return nullptr;
}

DWORD OnKeyName(std::wstring_view name, const Request& request) {
    const std::pair<std::wstring_view, HKEY> ROOTS[] = {{L"CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
                                                        {L"CURRENT_USER\\", HKEY_CURRENT_USER},
                                                        {L"MACHINE\\", HKEY_LOCAL_MACHINE},
                                                        {L"USERS\\", HKEY_USERS}};
    for (auto [root, hkeyRoot] : ROOTS) {
        if (_wcsnicmp(name.data(), root.data(), root.size()) != 0)
            continue;
        CAutoRegKey hkey;
        DWORD dwErr =
            RegOpenKeyExW(hkeyRoot, name.data() + root.size(), 0, request.NeededAccess(), hkey.Receive());
        return dwErr ? dwErr : OnHandle(hkey, SE_REGISTRY_KEY, request);
    }
    return ERROR_INVALID_PARAMETER;
}

DWORD OnName(const std::wstring& strName, SE_OBJECT_TYPE seType, const Request& request) {
    PCWSTR pszName = strName.c_str();
    auto onOpened = [&](const auto& h) {
        return h.IsValid() ? OnHandle(h, seType, request) : GetLastError();
    };
    using CStandinService = CAutoClose<SC_HANDLE, Standin_CloseServiceHandle>;
    CAutoRegKey hkey;

    switch (seType) {
    case SE_FILE_OBJECT:
        return onOpened(
            CAutoFile(CreateFileW(pszName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    case SE_KERNEL_OBJECT:
        return onOpened(CAutoHandle(OpenKernelObject(pszName, request.NeededAccess())));
    case SE_REGISTRY_KEY:
        return OnKeyName(strName, request);
    case SE_SERVICE: {
        CStandinService hSCM(Standin_OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        return onOpened(CStandinService(Standin_OpenServiceW(hSCM, pszName, request.NeededAccess())));
    }
    case SE_PRINTER:
        if (RegOpenKeyW(HKEY_LOCAL_MACHINE, (PRINTERS_KEY + strName).c_str(), hkey.Receive()) != NO_ERROR)
            return ERROR_INVALID_PRINTER_NAME;
        return OnStored(L"Printer " + strName, request);
    case SE_LMSHARE:
        RegOpenKeyW(HKEY_LOCAL_MACHINE, SHARES_KEY, hkey.Receive());
        if (RegQueryValueExW(hkey, pszName, nullptr, nullptr, nullptr, nullptr) != NO_ERROR)
            return NERR_NetNameNotFound;
        return OnStored(L"Share " + strName, request);
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

using Target = std::function<DWORD(const Request&)>;

DWORD Read(const Target& target, SECURITY_INFORMATION si, PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl,
           PACL* ppSacl, PSECURITY_DESCRIPTOR* ppsd) {
    if (DWORD dwErr = target({si, ppsd, nullptr}))
        return dwErr;

    auto give = [](auto* pOut, auto part) {
        if (pOut)
            *pOut = part;
    };
    DescriptorParts parts(*ppsd);
    give(ppsidOwner, parts.psidOwner);
    give(ppsidGroup, parts.psidGroup);
    give(ppDacl, parts.pDacl);
    give(ppSacl, parts.pSacl);
    return NO_ERROR;
}

DWORD Write(const Target& target, SECURITY_INFORMATION si, PSID psidOwner, PSID psidGroup, PACL pDacl,
            PACL pSacl) {
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&sd, psidOwner, FALSE);
    SetSecurityDescriptorGroup(&sd, psidGroup, FALSE);
    SetSecurityDescriptorDacl(&sd, (si & DACL_SECURITY_INFORMATION) != 0, pDacl, FALSE);
    SetSecurityDescriptorSacl(&sd, (si & SACL_SECURITY_INFORMATION) != 0, pSacl, FALSE);
    if (si & PROTECTED_DACL_SECURITY_INFORMATION)
        sd.Control |= SE_DACL_PROTECTED;
    if (si & PROTECTED_SACL_SECURITY_INFORMATION)
        sd.Control |= SE_SACL_PROTECTED;
    return target({si, nullptr, &sd});
}

}  // namespace

STANDIN DWORD WINAPI Standin_GetSecurityInfo(HANDLE h, SE_OBJECT_TYPE seType, SECURITY_INFORMATION si,
                                             PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                             PSECURITY_DESCRIPTOR* ppsd) {
    return Read(std::bind_front(OnHandle, h, seType), si, ppsidOwner, ppsidGroup, ppDacl, ppSacl, ppsd);
}

STANDIN DWORD WINAPI Standin_GetNamedSecurityInfoW(LPCWSTR pszName, SE_OBJECT_TYPE seType,
                                                   SECURITY_INFORMATION si, PSID* ppsidOwner,
                                                   PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                                   PSECURITY_DESCRIPTOR* ppsd) {
    return Read(std::bind_front(OnName, pszName, seType), si, ppsidOwner, ppsidGroup, ppDacl, ppSacl, ppsd);
}

STANDIN DWORD WINAPI Standin_SetSecurityInfo(HANDLE h, SE_OBJECT_TYPE seType, SECURITY_INFORMATION si,
                                             PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl) {
    return Write(std::bind_front(OnHandle, h, seType), si, psidOwner, psidGroup, pDacl, pSacl);
}

STANDIN DWORD WINAPI Standin_SetNamedSecurityInfoW(LPWSTR pszName, SE_OBJECT_TYPE seType,
                                                   SECURITY_INFORMATION si, PSID psidOwner, PSID psidGroup,
                                                   PACL pDacl, PACL pSacl) {
    return Write(std::bind_front(OnName, pszName, seType), si, psidOwner, psidGroup, pDacl, pSacl);
}
