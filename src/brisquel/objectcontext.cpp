#include "brisquel/objectcontext.h"

#include <aclapi.h>

#include "classlib/apierror.h"
#include "classlib/securityinfo.h"

namespace {

// Passes on the result of an opening call, after reporting it if it is null.
template <class T>
T Reported(PCWSTR pszFunction, T h) {
    if (!h)
        ReportApiError(pszFunction, GetLastError());
    return h;
}

HWINSTA OpenStation(const std::wstring& strName, ACCESS_MASK dwAccess) {
    return Reported(L"OpenWindowStation", OpenWindowStationW(strName.c_str(), FALSE, dwAccess));
}

// A desktop can only be opened within the process's own window station, so the process visits the other.
HDESK OpenDesktopIn(const std::wstring& strStation, const std::wstring& strDesktop) {
    CAutoClose<HWINSTA, CloseWindowStation> hwinsta(OpenStation(strStation, WINSTA_EXITWINDOWS));
    if (hwinsta.IsInvalid())
        return nullptr;

    // Without the switch, a desktop of the same name in our own station would be opened.
    HWINSTA hwinstaOwn = GetProcessWindowStation();
    HDESK hdesk = SetProcessWindowStation(hwinsta)
                      ? OpenDesktopW(strDesktop.c_str(), 0, FALSE, MAXIMUM_ALLOWED)
                      : nullptr;
    DWORD dwErr = GetLastError();
    SetProcessWindowStation(hwinstaOwn);

    // Only now: the other station may have no display for the box.
    if (!hdesk)
        ReportApiError(L"OpenDesktop", dwErr);
    return hdesk;
}

bool OpenByName(std::wstring strName, ObjectContext& context) {
    if (context.pKind->nKind == KIND_WINDOW_STATION) {
        context.hObject = OpenStation(strName, MAXIMUM_ALLOWED);
    } else if (context.pKind->nKind == KIND_DESKTOP) {
        // With no separator, both names are the whole text.
        size_t nSeparator = strName.find_last_of(L"\\/");
        std::wstring strStation = strName.substr(0, nSeparator);
        strName.erase(0, nSeparator + 1);
        context.hObject = OpenDesktopIn(strStation, strName);
    } else {
        context.szName = strName;
    }

    context.szDisplay += L'-' + strName;
    return context.hObject || context.pKind->seType != SE_WINDOW_OBJECT;
}

HANDLE OpenById(const ObjectRequest& request) {
    if (request.pKind->nKind == KIND_PROCESS)
        return Reported(L"OpenProcess", OpenProcess(MAXIMUM_ALLOWED, FALSE, request.dwId));
    if (request.pKind->nKind == KIND_THREAD)
        return Reported(L"OpenThread", OpenThread(MAXIMUM_ALLOWED, FALSE, request.dwId));

    CAutoHandle hProcess(Reported(L"OpenProcess", OpenProcess(PROCESS_DUP_HANDLE, FALSE, request.dwId)));
    if (hProcess.IsInvalid())
        return nullptr;

    HANDLE hObject;
    BOOL fOk = DuplicateHandle(hProcess, ULongToHandle(request.dwHandle), GetCurrentProcess(), &hObject,
                               MAXIMUM_ALLOWED, FALSE, 0);
    return Reported(L"DuplicateHandle", fOk ? hObject : nullptr);
}

// False when the kind has no function of its own, or when that function refused the handle.
bool CloseAsKind(KindId nKind, HANDLE h) {
    switch (nKind) {
    case KIND_REGISTRY_KEY:
        return RegCloseKey(static_cast<HKEY>(h)) == ERROR_SUCCESS;
    case KIND_WINDOW_STATION:
        return CloseWindowStation(static_cast<HWINSTA>(h));
    case KIND_DESKTOP:
        return CloseDesktop(static_cast<HDESK>(h));
    default:
        return false;
    }
}

}  // namespace

ObjectContext::~ObjectContext() {
    // A handle given by its value may be of another kind than the one the user named, and that kind's own
    // function then leaves it open.
    if (hObject && !CloseAsKind(pKind->nKind, hObject))
        CloseHandle(hObject);
}

DWORD ObjectContext::ReadSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppsd) const {
    if (szName.empty())
        return GetSecurityInfo(hObject, pKind->seType, si, nullptr, nullptr, nullptr, nullptr, ppsd);
    return GetNamedSecurityInfoW(szName.c_str(), pKind->seType, si, nullptr, nullptr, nullptr, nullptr, ppsd);
}

DWORD ObjectContext::WriteSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) const {
    // These calls take the parts one by one, so the descriptor's protection has to travel in the flags.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision;
    GetSecurityDescriptorControl(psd, &control, &dwRevision);
    si |= control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                      : UNPROTECTED_DACL_SECURITY_INFORMATION;
    si |= control & SE_SACL_PROTECTED ? PROTECTED_SACL_SECURITY_INFORMATION
                                      : UNPROTECTED_SACL_SECURITY_INFORMATION;

    auto [psidOwner, psidGroup, pDacl, pSacl] = DescriptorParts(psd);
    if (szName.empty())
        return SetSecurityInfo(hObject, pKind->seType, si, psidOwner, psidGroup, pDacl, pSacl);
    return SetNamedSecurityInfoW(const_cast<PWSTR>(szName.c_str()), pKind->seType, si, psidOwner, psidGroup,
                                 pDacl, pSacl);
}

BOOL OpenObject(const ObjectRequest& request, ObjectContext* pContext) {
    pContext->pKind = request.pKind;
    pContext->szDisplay = request.pKind->pszName;
    bool fOpened = request.fByName ? OpenByName(request.strName, *pContext)
                                   : (pContext->hObject = OpenById(request)) != nullptr;
    if (!fOpened)
        return FALSE;

    // Someone who may not read the DACL may still be allowed to replace it, or to take ownership.
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    DWORD dwErr = pContext->ReadSecurity(DACL_SECURITY_INFORMATION, psd.Receive());
    if (dwErr == NO_ERROR || dwErr == ERROR_ACCESS_DENIED)
        return TRUE;

    ReportApiError(L"Get[Named]SecurityInfo", dwErr);
    return FALSE;
}
