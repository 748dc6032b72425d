#include "kestrane/objectpicker.h"

#include <objbase.h>
#include <objsel.h>

#include <cstring>
#include <iterator>

#include "classlib/autoclose.h"

namespace {

constexpr std::wstring_view WINNT_PREFIX = L"WinNT://";

class CApartment {
public:
    CApartment() : m_fEntered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~CApartment() {
        if (m_fEntered)
            CoUninitialize();
    }

    CApartment(const CApartment&) = delete;
    CApartment& operator=(const CApartment&) = delete;

    bool IsEntered() const { return m_fEntered; }

private:
    bool m_fEntered;
};

constexpr DSOP_SCOPE_INIT_INFO MakeScope(ULONG flType, ULONG flScope) {
    DSOP_SCOPE_INIT_INFO scope{};
    scope.cbSize = sizeof scope;
    scope.flType = flType;
    scope.flScope = flScope | DSOP_SCOPE_FLAG_WANT_PROVIDER_WINNT;
    scope.FilterFlags.Uplevel.flBothModes = DSOP_FILTER_USERS | DSOP_FILTER_BUILTIN_GROUPS |
                                            DSOP_FILTER_UNIVERSAL_GROUPS_SE | DSOP_FILTER_GLOBAL_GROUPS_SE |
                                            DSOP_FILTER_DOMAIN_LOCAL_GROUPS_SE;
    scope.FilterFlags.flDownlevel = DSOP_DOWNLEVEL_FILTER_USERS | DSOP_DOWNLEVEL_FILTER_LOCAL_GROUPS |
                                    DSOP_DOWNLEVEL_FILTER_GLOBAL_GROUPS |
                                    DSOP_DOWNLEVEL_FILTER_ALL_WELLKNOWN_SIDS;
    return scope;
}

HRESULT InitializePicker(IDsObjectPicker* pPicker, PCWSTR pszComputer) {
    DSOP_SCOPE_INIT_INFO aScopes[] = {
        MakeScope(DSOP_SCOPE_TYPE_TARGET_COMPUTER, DSOP_SCOPE_FLAG_STARTING_SCOPE),
        MakeScope(DSOP_SCOPE_TYPE_DOWNLEVEL_JOINED_DOMAIN | DSOP_SCOPE_TYPE_ENTERPRISE_DOMAIN |
                      DSOP_SCOPE_TYPE_USER_ENTERED_UPLEVEL_SCOPE |
                      DSOP_SCOPE_TYPE_USER_ENTERED_DOWNLEVEL_SCOPE,
                  0),
    };
    DSOP_INIT_INFO info{};
    info.cbSize = sizeof info;
    info.pwzTargetComputer = pszComputer;
    info.cDsScopeInfos = std::size(aScopes);
    info.aDsScopeInfos = aScopes;
    info.flOptions = DSOP_FLAG_MULTISELECT;
    return pPicker->Initialize(&info);
}

// The parts of "WinNT://domain/name" or "WinNT://domain/computer/name"; none for any other kind of path.
std::vector<std::wstring> SplitWinNtPath(PCWSTR pszPath) {
    std::vector<std::wstring> parts;
    if (!pszPath || _wcsnicmp(pszPath, WINNT_PREFIX.data(), WINNT_PREFIX.size()) != 0)
        return parts;

    parts.emplace_back();
    for (WCHAR ch : std::wstring_view(pszPath + WINNT_PREFIX.size())) {
        if (ch == L'/')
            parts.emplace_back();
        else
            parts.back() += ch;
    }
    return parts;
}

bool IsBuiltinGroup(PSID pSid) {
    constexpr SID_IDENTIFIER_AUTHORITY NT_AUTHORITY = {SECURITY_NT_AUTHORITY};
    return std::memcmp(GetSidIdentifierAuthority(pSid), &NT_AUTHORITY, sizeof NT_AUTHORITY) == 0 &&
           *GetSidSubAuthorityCount(pSid) == 2 && *GetSidSubAuthority(pSid, 0) == SECURITY_BUILTIN_DOMAIN_RID;
}

// A bare name finds a local account before a domain's, so the domain is given wherever it is known.
bool ResolveSelection(PCWSTR pszComputer, const DS_SELECTION& selection, Account& account) {
    auto find = [&](const std::wstring& strName) {
        return FindAccountByName(pszComputer, strName.c_str(), account) == NO_ERROR;
    };

    std::vector<std::wstring> parts = SplitWinNtPath(selection.pwzADsPath);
    if (parts.size() < 2)
        return find(selection.pwzUPN && *selection.pwzUPN ? selection.pwzUPN : selection.pwzName);

    const std::wstring& strName = parts.back();
    const std::wstring& strDomain = parts[parts.size() - 2];
    if (find(strDomain + L'\\' + strName))
        return true;

    // The picker files a computer's built-in groups under the computer, but they have a domain of their own.
    bool fOnComputer =
        parts.size() > 2 || lstrcmpiW(strDomain.c_str(), pszComputer + wcsspn(pszComputer, L"\\")) == 0;
    return fOnComputer && find(strName) && IsBuiltinGroup(account.sid);
}

std::vector<Account> ResolveSelections(PCWSTR pszComputer, IDataObject* pSelections) {
    FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DSOP_DS_SELECTION_LIST)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(pSelections->GetData(&format, &medium)))
        return {};
    CAutoClose<STGMEDIUM*, ReleaseStgMedium> pMedium(&medium);

    auto* pList = static_cast<const DS_SELECTION_LIST*>(GlobalLock(medium.hGlobal));
    if (!pList)
        return {};
    CAutoClose<HGLOBAL, GlobalUnlock> hLocked(medium.hGlobal);

    std::vector<Account> accounts;
    for (const DS_SELECTION& selection : std::span(pList->aDsSelection, pList->cItems)) {
        Account account;
        if (selection.pwzName && ResolveSelection(pszComputer, selection, account)) {
            account.strName = selection.pwzName;
            accounts.push_back(std::move(account));
        }
    }
    return accounts;
}

}  // namespace

std::vector<Account> PickAccounts(HWND hwndOwner, PCWSTR pszComputer) {
    CApartment apartment;
    CAutoInterface<IDsObjectPicker> pPicker;
    CAutoInterface<IDataObject> pSelections;
    if (!apartment.IsEntered() ||
        FAILED(CoCreateInstance(CLSID_DsObjectPicker, nullptr, CLSCTX_INPROC_SERVER, IID_IDsObjectPicker,
                                reinterpret_cast<void**>(pPicker.Receive()))) ||
        FAILED(InitializePicker(pPicker, pszComputer)) ||
        pPicker->InvokeDialog(hwndOwner, pSelections.Receive()) != S_OK)
        return {};
    return ResolveSelections(pszComputer, pSelections);
}
