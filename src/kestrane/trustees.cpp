#include "kestrane/trustees.h"

#include <lm.h>

#include <iterator>
#include <span>

#include "classlib/apierror.h"
#include "classlib/listview.h"
#include "classlib/paging.h"
#include "classlib/text.h"
#include "kestrane/edittrusteelist.h"
#include "kestrane/lsastring.h"
#include "kestrane/maindialog.h"
#include "kestrane/pictures.h"
#include "kestrane/privileges.h"

namespace {

constexpr ACCESS_MASK POLICY_ACCESS =
    POLICY_VIEW_LOCAL_INFORMATION | POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES;

constexpr DWORD GROUP_REPLY_BYTES = 1000;
constexpr DWORD USER_REPLY_BYTES = 1024;
constexpr DWORD USER_REPLY_ENTRIES = 20000;

// A reply of the network management API: an array of T.
template <class T>
struct NetReply {
    std::span<T> Entries() const { return {reinterpret_cast<T*>(PBYTE(pb)), nEntries}; }

    CAutoClose<PBYTE, NetApiBufferFree> pb;
    DWORD nEntries = 0;
};

void ShowNotice(HWND hwnd, PCWSTR pszText) {
    MessageBoxW(hwnd, pszText, L"Kestrane Notice", MB_OK);
}

// Empty while it is not set.
PCWSTR InitialPassword() {
    PCWSTR pszPassword = _wgetenv(L"KESTRANE_INITIAL_PASSWORD");
    return pszPassword ? pszPassword : L"";
}

// Without a name, the policy of this computer. Reports a failure.
bool OpenPolicy(MainState& state, LSA_UNICODE_STRING* pusComputer) {
    state.hPolicy.Close();
    LSA_OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    LSA_HANDLE hPolicy = nullptr;
    if (DWORD dwErr =
            LsaNtStatusToWinError(LsaOpenPolicy(pusComputer, &attributes, POLICY_ACCESS, &hPolicy))) {
        ReportApiError(L"LsaOpenPolicy", dwErr);
        return false;
    }
    state.hPolicy = hPolicy;
    return true;
}

int AddTrusteeItem(HWND hList, PCWSTR pszName, bool fGroup) {
    int nRow = InsertListRow(hList, pszName, fGroup ? PICTURE_GROUP : PICTURE_USER, TRUSTEE_EXISTING);
    SetListText(hList, nRow, 1, fGroup ? L"Group" : L"User");
    return nRow;
}

// Only a part of the list comes with entries; what a failure leaves in the outputs is not to be read.
bool HasEntries(DWORD dwErr) {
    return dwErr == NERR_Success || dwErr == ERROR_MORE_DATA;
}

void ListGroups(HWND hList, PCWSTR pszComputer) {
    DWORD dwErr = AskForAllParts<DWORD_PTR>([&](DWORD_PTR& nResume) {
        NetReply<LOCALGROUP_INFO_0> reply;
        DWORD nTotal;
        DWORD dwErr = NetLocalGroupEnum(pszComputer, 0, reply.pb.Receive(), GROUP_REPLY_BYTES,
                                        &reply.nEntries, &nTotal, &nResume);
        if (HasEntries(dwErr)) {
            for (const LOCALGROUP_INFO_0& group : reply.Entries())
                AddTrusteeItem(hList, group.lgrpi0_name, true);
        }
        return dwErr;
    });
    if (dwErr != NERR_Success)
        ReportApiError(L"NetLocalGroupEnum", dwErr);
}

// A part without entries leaves the index where it was, and so ends the list.
void ListUsers(HWND hList, PCWSTR pszComputer) {
    DWORD dwErr = AskForAllParts<DWORD>([&](DWORD& nIndex) {
        NetReply<NET_DISPLAY_USER> reply;
        DWORD dwErr =
            NetQueryDisplayInformation(pszComputer, 1, nIndex, USER_REPLY_ENTRIES, USER_REPLY_BYTES,
                                       &reply.nEntries, reinterpret_cast<void**>(reply.pb.Receive()));
        if (HasEntries(dwErr)) {
            for (const NET_DISPLAY_USER& user : reply.Entries()) {
                AddTrusteeItem(hList, user.usri1_name, false);
                nIndex = user.usri1_next_index;
            }
        }
        return dwErr;
    });
    if (dwErr != NERR_Success)
        ReportApiError(L"NetQueryDisplayInformation", dwErr);
}

void EnumerateTrustees(HWND hwnd, PCWSTR pszComputer) {
    HWND hList = GetDlgItem(hwnd, IDC_TRUSTEES);
    ListView_DeleteAllItems(hList);
    ListGroups(hList, pszComputer);
    ListUsers(hList, pszComputer);
}

bool CreateLocalGroup(HWND hwnd, PCWSTR pszName) {
    LOCALGROUP_INFO_0 group{const_cast<PWSTR>(pszName)};
    return NetLocalGroupAdd(GetManagedComputerName(hwnd).c_str(), 0, reinterpret_cast<BYTE*>(&group),
                            nullptr) == NERR_Success;
}

bool CreateUserAccount(HWND hwnd, PCWSTR pszName) {
    USER_INFO_1 user{};
    user.usri1_name = const_cast<PWSTR>(pszName);
    user.usri1_password = const_cast<PWSTR>(InitialPassword());
    user.usri1_priv = USER_PRIV_USER;
    user.usri1_comment = const_cast<PWSTR>(L"[Add User Comments Here]");
    return NetUserAdd(GetManagedComputerName(hwnd).c_str(), 1, reinterpret_cast<BYTE*>(&user), nullptr) ==
           NERR_Success;
}

bool DeleteTrustee(HWND hwnd, PCWSTR pszName, TrusteeType nType) {
    auto* pfnDelete = nType == TRUSTEE_GROUP ? NetLocalGroupDel : NetUserDel;
    return pfnDelete(GetManagedComputerName(hwnd).c_str(), pszName) == NERR_Success;
}

void EditGroupMembers(HWND hwnd, PCWSTR pszGroup) {
    // At level 0 a member is nothing but a pointer to its SID, in both directions.
    static_assert(sizeof(LOCALGROUP_MEMBERS_INFO_0) == sizeof(PSID));

    std::wstring strComputer = GetManagedComputerName(hwnd);
    NetReply<PSID> members;
    DWORD nTotal;
    if (DWORD dwErr = NetLocalGroupGetMembers(strComputer.c_str(), pszGroup, 0, members.pb.Receive(),
                                              MAX_PREFERRED_LENGTH, &members.nEntries, &nTotal, nullptr))
        return ReportApiError(L"NetLocalGroupGetMembers", dwErr);

    CAutoLocal<PSID*> ppAdded, ppRemoved;
    int nAdded, nRemoved;
    if (!EditTrusteeList(hwnd, strComputer.c_str(), members.Entries().data(), members.nEntries,
                         ppAdded.Receive(), &nAdded, ppRemoved.Receive(), &nRemoved, L"Edit Member List"))
        return;

    auto apply = [&](auto* pfnChange, PCWSTR pszFunction, PSID* ppSids, int nSids) {
        if (nSids == 0)
            return;
        if (DWORD dwErr = pfnChange(strComputer.c_str(), pszGroup, 0, reinterpret_cast<BYTE*>(ppSids), nSids))
            ReportApiError(pszFunction, dwErr);
    };
    apply(NetLocalGroupAddMembers, L"NetLocalGroupAddMembers", ppAdded, nAdded);
    apply(NetLocalGroupDelMembers, L"NetLocalGroupDelMembers", ppRemoved, nRemoved);
}

// Tells the user about the password of new users. False when there is none to give them.
bool AnnounceInitialPassword(HWND hwnd) {
    bool fSet = *InitialPassword();
    ShowNotice(hwnd, fSet ? L"Kestrane creates user accounts with the initial password. "
                            L"Change the password with the MMC or another tool."
                          : L"Kestrane has no initial password to give a new user. Put one into the "
                            L"environment variable KESTRANE_INITIAL_PASSWORD and start Kestrane again.");
    return fSet;
}

}  // namespace

void ConnectToComputer(HWND hwnd) {
    MainState& state = GetMainState(hwnd);
    std::wstring strComputer = IsLocalComputerSelected(hwnd)
                                   ? GetLocalComputerName()
                                   : GetControlText(hwnd, IDC_COMPUTER, MAX_NAME_CHARS);

    if (OpenPolicy(state, CLsaString(strComputer.c_str()).ForLsa())) {
        AddToHistory(hwnd, IDC_COMPUTER, strComputer.c_str());
        lstrcpynW(state.szComputer, strComputer.c_str(), std::size(state.szComputer));
    } else {
        SendDlgItemMessageW(hwnd, IDC_COMPUTER, CB_SETCURSEL, 0, 0);
        state.szComputer[0] = L'\0';
        strComputer = GetManagedComputerName(hwnd);
        if (!OpenPolicy(state, nullptr))
            ShowNotice(hwnd, L"Kestrane has no computer system to manage");
    }

    EnumerateTrustees(hwnd, strComputer.c_str());
    SetControlText(hwnd, IDC_TRUSTEE, L"");
    ShowTrusteePrivileges(hwnd, L"", true);
    UpdateButtons(hwnd);
}

void OnComputerComboSelect(HWND hwnd, UINT codeNotify, HWND hwndCombo) {
    if (codeNotify != CBN_SELENDOK)
        return;

    // The edit field still shows the entry before.
    SetWindowTextW(hwndCombo, GetSelectedEntry(hwndCombo).c_str());
    ConnectToComputer(hwnd);
}

void OnAddTrustee(HWND hwnd, TrusteeType nType) {
    bool fGroup = nType == TRUSTEE_GROUP;
    if (!fGroup && !AnnounceInitialPassword(hwnd))
        return;

    // Taking the focus ends an earlier edit, which may delete its row, so it comes before the new row.
    HWND hList = GetDlgItem(hwnd, IDC_TRUSTEES);
    SetFocus(hList);
    int nRow = AddTrusteeItem(hList, fGroup ? L"[New Group]" : L"[New User]", fGroup);
    SetListData(hList, nRow, nType);
    ListView_EditLabel(hList, nRow);
}

BOOL OnBeginLabelEdit(const NMLVDISPINFOW& edit) {
    return GetListData(edit.hdr.hwndFrom, edit.item.iItem) == TRUSTEE_EXISTING;
}

BOOL OnEndLabelEdit(HWND hwnd, const NMLVDISPINFOW& edit) {
    HWND hList = edit.hdr.hwndFrom;
    int nRow = edit.item.iItem;
    PCWSTR pszName = edit.item.pszText;

    auto* pfnCreate = GetListData(hList, nRow) == TRUSTEE_GROUP ? CreateLocalGroup : CreateUserAccount;
    if (!pszName || *pszName == L'[' || !pfnCreate(hwnd, pszName)) {
        ListView_DeleteItem(hList, nRow);
        return FALSE;
    }

    SetListData(hList, nRow, TRUSTEE_EXISTING);
    SetControlText(hwnd, IDC_TRUSTEE, pszName);
    ShowTrusteePrivileges(hwnd, pszName, false);
    return TRUE;
}

void OnRemoveTrustee(HWND hwnd) {
    HWND hList = GetDlgItem(hwnd, IDC_TRUSTEES);
    int nRow = GetSelectedRow(hList);
    if (nRow == NO_ROW)
        return;

    TrusteeType nType = IsGroupRow(hList, nRow) ? TRUSTEE_GROUP : TRUSTEE_USER;
    if (DeleteTrustee(hwnd, GetListText(hList, nRow).c_str(), nType)) {
        ListView_DeleteItem(hList, nRow);
        ShowTrusteePrivileges(hwnd, L"", false);
        UpdateButtons(hwnd);
    }
}

void OnMembers(HWND hwnd) {
    HWND hList = GetDlgItem(hwnd, IDC_TRUSTEES);
    int nRow = GetSelectedRow(hList);
    if (nRow == NO_ROW)
        return;

    if (!IsGroupRow(hList, nRow))
        return ShowNotice(hwnd, L"You can not edit the member list of a user.");
    CatchAll([&] { EditGroupMembers(hwnd, GetListText(hList, nRow).c_str()); });
}
