#include "kestrane/privileges.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ranges>

#include "classlib/apierror.h"
#include "classlib/growbuf.h"
#include "classlib/listview.h"
#include "kestrane/accountlookup.h"
#include "kestrane/edittrusteelist.h"
#include "kestrane/lsastring.h"
#include "kestrane/maindialog.h"
#include "kestrane/pictures.h"
#include "kestrane/trustees.h"

namespace {

constexpr PCWSTR RIGHT_NAMES[] = {
    L"SeCreateTokenPrivilege",
    L"SeAssignPrimaryTokenPrivilege",
    L"SeLockMemoryPrivilege",
    L"SeUnsolicitedInputPrivilege",
    L"SeMachineAccountPrivilege",
    L"SeIncreaseQuotaPrivilege",
    L"SeTcbPrivilege",
    L"SeSecurityPrivilege",
    L"SeTakeOwnershipPrivilege",
    L"SeLoadDriverPrivilege",
    L"SeSystemProfilePrivilege",
    L"SeSystemtimePrivilege",
    L"SeProfileSingleProcessPrivilege",
    L"SeCreatePagefilePrivilege",
    L"SeCreatePermanentPrivilege",
    L"SeUndockPrivilege",
    L"SeBackupPrivilege",
    L"SeRestorePrivilege",
    L"SeSyncAgentPrivilege",
    L"SeDebugPrivilege",
    L"SeShutdownPrivilege",
    L"SeSystemEnvironmentPrivilege",
    L"SeIncreaseBasePriorityPrivilege",
    L"SeChangeNotifyPrivilege",
    L"SeRemoteShutdownPrivilege",
    L"SeAuditPrivilege",
    L"SeEnableDelegationPrivilege",
    L"SeInteractiveLogonRight",
    L"SeNetworkLogonRight",
    L"SeBatchLogonRight",
    L"SeServiceLogonRight",
    L"SeDenyInteractiveLogonRight",
    L"SeDenyNetworkLogonRight",
    L"SeDenyBatchLogonRight",
    L"SeDenyServiceLogonRight",
};

// A reply of the LSA: an array of T.
template <class T>
struct LsaReply {
    std::span<T> Entries() const { return {static_cast<T*>(p), nEntries}; }

    CAutoClose<T*, LsaFreeMemory> p;
    ULONG nEntries = 0;
};

// Reports a failure. The LSA says "none" with an error code too, which dwEmpty names.
bool CheckLsa(PCWSTR pszFunction, NTSTATUS status, DWORD dwEmpty = NO_ERROR) {
    DWORD dwErr = LsaNtStatusToWinError(status);
    if (dwErr == NO_ERROR || dwErr == dwEmpty)
        return true;
    ReportApiError(pszFunction, dwErr);
    return false;
}

// Always in this computer's words, whichever is being managed.
std::wstring GetFriendlyName(PCWSTR pszRight) {
    CGrowBuf<WCHAR, sizeof(WCHAR)> name;
    DWORD dwLanguage;
    auto lookUp = [&] {
        return ErrorOf(LookupPrivilegeDisplayNameW(nullptr, pszRight, name, name.SizePtr(), &dwLanguage));
    };
    bool fFound = GrowAndRetry(lookUp, name) == NO_ERROR && name.Data();
    return fFound ? name.Data() : L"[Unable to find friendly name for privilege]";
}

// Nothing for an empty name, and nothing after reporting a failure.
std::optional<CSid> ResolveTrustee(HWND hwnd, PCWSTR pszTrustee) {
    if (!*pszTrustee)
        return std::nullopt;

    Account account;
    if (DWORD dwErr = FindAccountByName(GetManagedComputerName(hwnd).c_str(), pszTrustee, account)) {
        ReportApiError(L"LookupAccountName", dwErr);
        return std::nullopt;
    }
    return account.sid;
}

bool ReadRights(HWND hwnd, PSID pSid, LsaReply<LSA_UNICODE_STRING>& rights) {
    NTSTATUS status =
        LsaEnumerateAccountRights(GetMainState(hwnd).hPolicy, pSid, rights.p.Receive(), &rights.nEntries);
    if (status != 0)
        rights.nEntries = 0;
    return CheckLsa(L"LsaEnumerateAccountRights", status, ERROR_FILE_NOT_FOUND);
}

Picture GetMark(const std::wstring& strRight, std::span<const LSA_UNICODE_STRING> held) {
    CLsaString terminated;
    auto isSame = [&](const LSA_UNICODE_STRING& us) {
        terminated = &us;
        return lstrcmpiW(strRight.c_str(), terminated.GetString()) == 0;
    };
    return std::ranges::any_of(held, isSame) ? PICTURE_HELD : PICTURE_NOT_HELD;
}

void ModifyTrusteePrivileges(HWND hwnd, PCWSTR pszTrustee, bool fGrant) {
    std::optional<CSid> sid = ResolveTrustee(hwnd, pszTrustee);
    std::vector<std::wstring> selected = GetSelectedTexts(GetDlgItem(hwnd, IDC_PRIVILEGES));
    if (!sid || selected.empty())
        return;

    auto aRights = std::make_unique<CLsaString[]>(selected.size());
    for (size_t n = 0; n < selected.size(); n++)
        aRights[n] = selected[n].c_str();

    LSA_HANDLE hPolicy = GetMainState(hwnd).hPolicy;
    NTSTATUS status =
        fGrant ? LsaAddAccountRights(hPolicy, *sid, aRights[0].ForLsa(), selected.size())
               : LsaRemoveAccountRights(hPolicy, *sid, FALSE, aRights[0].ForLsa(), selected.size());
    if (CheckLsa(L"LsaAdd / RemoveAccountRights", status))
        ShowTrusteePrivileges(hwnd, pszTrustee, true);
}

void EditPrivilegedTrustees(HWND hwnd, PCWSTR pszPrivilege) {
    static_assert(sizeof(LSA_ENUMERATION_INFORMATION) == sizeof(PSID));

    const MainState& state = GetMainState(hwnd);
    CLsaString right(pszPrivilege);
    LsaReply<PSID> holders;
    NTSTATUS status = LsaEnumerateAccountsWithUserRight(
        state.hPolicy, right.ForLsa(), reinterpret_cast<void**>(holders.p.Receive()), &holders.nEntries);
    if (!CheckLsa(L"LsaEnumerateAccountsWithUserRight", status, ERROR_NO_MORE_ITEMS))
        return;

    CAutoLocal<PSID*> ppAdded, ppRemoved;
    int nAdded, nRemoved;
    if (!EditTrusteeList(hwnd, GetManagedComputerName(hwnd).c_str(), holders.p,
                         status == 0 ? holders.nEntries : 0, ppAdded.Receive(), &nAdded, ppRemoved.Receive(),
                         &nRemoved, L"Edit Priviliged Trustee List"))
        return;

    for (int n = nAdded - 1; n >= 0; n--)
        CheckLsa(L"LsaAddAccountRights", LsaAddAccountRights(state.hPolicy, ppAdded[n], right.ForLsa(), 1));
    for (int n = nRemoved - 1; n >= 0; n--)
        CheckLsa(L"LsaRemoveAccountRights",
                 LsaRemoveAccountRights(state.hPolicy, ppRemoved[n], FALSE, right.ForLsa(), 1));
}

}  // namespace

void FillPrivilegeList(HWND hwnd) {
    HWND hList = GetDlgItem(hwnd, IDC_PRIVILEGES);
    ListView_DeleteAllItems(hList);
    for (PCWSTR pszRight : RIGHT_NAMES | std::views::reverse)
        SetListText(hList, InsertListRow(hList, pszRight, PICTURE_BLANK), 1,
                    GetFriendlyName(pszRight).c_str());
}

void ShowTrusteePrivileges(HWND hwnd, PCWSTR pszTrustee, bool fAddToHistory) {
    std::optional<CSid> sid = ResolveTrustee(hwnd, pszTrustee);
    if (sid && fAddToHistory)
        AddToHistory(hwnd, IDC_TRUSTEE, pszTrustee);

    LsaReply<LSA_UNICODE_STRING> rights;
    bool fKnown = sid && ReadRights(hwnd, *sid, rights);

    HWND hList = GetDlgItem(hwnd, IDC_PRIVILEGES);
    for (int nRow = ListView_GetItemCount(hList) - 1; nRow >= 0; nRow--)
        SetListImage(hList, nRow,
                     fKnown ? GetMark(GetListText(hList, nRow), rights.Entries()) : PICTURE_BLANK);
}

void OnUseTrustee(HWND hwnd) {
    ShowTrusteePrivileges(hwnd, GetControlText(hwnd, IDC_TRUSTEE, MAX_NAME_CHARS).c_str(), true);
}

void OnTrusteeComboSelect(HWND hwnd, UINT codeNotify, HWND hwndCombo) {
    if (codeNotify == CBN_SELENDOK)
        ShowTrusteePrivileges(hwnd, GetSelectedEntry(hwndCombo).c_str(), false);
}

void OnTrusteeRowChanged(HWND hwnd, const NMLISTVIEW& change) {
    bool fSelected = change.uNewState != change.uOldState && (change.uNewState & LVIS_SELECTED);
    if (!fSelected || change.lParam != TRUSTEE_EXISTING)
        return;

    std::wstring strTrustee = GetListText(change.hdr.hwndFrom, change.iItem);
    SetControlText(hwnd, IDC_TRUSTEE, strTrustee);
    ShowTrusteePrivileges(hwnd, strTrustee.c_str(), false);
}

void OnGrantDeny(HWND hwnd, bool fGrant) {
    CatchAll([&] {
        ModifyTrusteePrivileges(hwnd, GetControlText(hwnd, IDC_TRUSTEE, MAX_NAME_CHARS).c_str(), fGrant);
    });
}

void OnPrivileged(HWND hwnd) {
    HWND hList = GetDlgItem(hwnd, IDC_PRIVILEGES);
    if (int nRow = GetSelectedRow(hList); nRow != NO_ROW)
        CatchAll([&] { EditPrivilegedTrustees(hwnd, GetListText(hList, nRow).c_str()); });
}
