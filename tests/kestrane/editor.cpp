#include "tests/kestrane/editor.h"

#include <lm.h>

#include "classlib/registry.h"
#include "kestrane/accountlookup.h"
#include "kestrane/lsastring.h"
#include "tests/support/keys.h"

namespace {

Strings NameSids(PSID* ppSids, DWORD nSids) {
    Strings names;
    for (PSID pSid : std::span(ppSids, nSids)) {
        Account account;
        Ensure(DescribeSid(nullptr, pSid, account) == NO_ERROR, L"name a SID");
        names.push_back(account.strDomain + L'\\' + account.strName);
    }
    return names;
}

}  // namespace

void Arrange(const std::wstring& strComputer, PCWSTR pszValue, const Strings& list) {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, GetComputerKey(strComputer));
    SetTestText(hkey, pszValue, JoinMultiString(list), REG_MULTI_SZ);
}

Strings Arranged(const std::wstring& strComputer, PCWSTR pszValue) {
    return SplitMultiString(
        ReadTestValue(CreateTestKey(HKEY_LOCAL_MACHINE, GetComputerKey(strComputer)), pszValue));
}

void AddUser(const std::wstring& strComputer, std::wstring strName) {
    USER_INFO_1 user{};
    user.usri1_name = strName.data();
    user.usri1_priv = USER_PRIV_USER;
    Ensure(NetUserAdd(strComputer.c_str(), 1, PBYTE(&user), nullptr) == NERR_Success, L"add " + strName);
}

void AddGroup(const std::wstring& strComputer, std::wstring strName) {
    LOCALGROUP_INFO_0 group{strName.data()};
    Ensure(NetLocalGroupAdd(strComputer.c_str(), 0, PBYTE(&group), nullptr) == NERR_Success,
           L"add " + strName);
}

bool AccountExists(const std::wstring& strName) {
    Account account;
    return FindAccountByName(nullptr, strName.c_str(), account) == NO_ERROR;
}

std::wstring LocalPath(const std::wstring& strName) {
    return L"WinNT://WORKGROUP/" + THIS_COMPUTER + L'/' + strName;
}

std::wstring LocalName(const std::wstring& strName) {
    return THIS_COMPUTER + L'\\' + strName;
}

Strings MembersOf(PCWSTR pszGroup) {
    CAutoClose<PSID*, NetApiBufferFree> ppSids;
    DWORD nSids, nTotal;
    Ensure(NetLocalGroupGetMembers(nullptr, pszGroup, 0, reinterpret_cast<BYTE**>(ppSids.Receive()),
                                   MAX_PREFERRED_LENGTH, &nSids, &nTotal, nullptr) == NERR_Success,
           L"read the members");
    return NameSids(ppSids, nSids);
}

Strings HoldersOf(PCWSTR pszRight, const std::wstring& strComputer) {
    LSA_OBJECT_ATTRIBUTES attributes{};
    CAutoClose<LSA_HANDLE, LsaClose> hPolicy;
    LsaOpenPolicy(CLsaString(strComputer.c_str()).ForLsa(), &attributes, POLICY_ALL_ACCESS,
                  hPolicy.Receive());

    CAutoClose<PSID*, LsaFreeMemory> ppSids;
    ULONG nSids = 0;
    DWORD dwErr = LsaNtStatusToWinError(LsaEnumerateAccountsWithUserRight(
        hPolicy, CLsaString(pszRight).ForLsa(), reinterpret_cast<void**>(ppSids.Receive()), &nSids));
    Ensure(dwErr == NO_ERROR || dwErr == ERROR_NO_MORE_ITEMS, L"read the holders");
    return NameSids(ppSids, nSids);
}

void Editor::Settle() const {
    // A posted message waits for a message loop, so a harmless one with a visible effect serves as a marker.
    HWND hwndEdit = GetWindow(dialog.Control(IDC_COMPUTER), GW_CHILD);
    LRESULT cchLimit = SendMessageW(hwndEdit, EM_GETLIMITTEXT, 0, 0) - 1;
    PostMessageW(hwndEdit, EM_SETLIMITTEXT, cchLimit, 0);
    WaitUntil(L"the program is idle",
              [&] { return SendMessageW(hwndEdit, EM_GETLIMITTEXT, 0, 0) == cchLimit; });
    if (program.ShowsBox())
        ThrowTestError(L"a box says: " + program.AnswerBox().strText);
}

void Editor::ExpectError(PCWSTR pszFunction, DWORD dwErr) const {
    MessageBoxText box = program.AnswerBox();
    CHECK(box.strCaption == L"Kestrane Error");
    CHECK(box.hwndOwner == nullptr);  // modal to nothing
    CHECK(box.strText == ApiErrorText(pszFunction, dwErr));
}

std::wstring Editor::AnswerNotice() const {
    MessageBoxText box = program.AnswerBox();
    CHECK(box.strCaption == L"Kestrane Notice");
    return box.strText;
}

void Editor::UseComputer(const std::wstring& strName) const {
    dialog.Send(IDC_COMPUTER, CB_SETCURSEL, -1);
    dialog.Type(IDC_COMPUTER, strName);
    dialog.Press(IDC_USE_COMPUTER);
}

void Editor::UseTrustee(const std::wstring& strName) const {
    dialog.Type(IDC_TRUSTEE, strName);
    dialog.Press(IDC_USE_TRUSTEE);
}

void Editor::Choose(int nComboID, const std::wstring& strEntry) const {
    dialog.Select(nComboID, strEntry);
    SendAndSettle(dialog.Handle(), WM_COMMAND, MAKEWPARAM(nComboID, CBN_SELENDOK),
                  reinterpret_cast<LPARAM>(dialog.Control(nComboID)));
}

HWND Editor::WaitForLabelEdit() const {
    Settle();
    auto hwndEdit = reinterpret_cast<HWND>(dialog.Send(IDC_TRUSTEES, LVM_GETEDITCONTROL));
    Ensure(hwndEdit, L"find the label being edited");
    return hwndEdit;
}

void Editor::NameNewRow(const std::wstring& strName, UINT uKey) const {
    HWND hwndEdit = WaitForLabelEdit();
    SendMessageW(hwndEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    PostMessageW(hwndEdit, WM_KEYDOWN, uKey, 1);
    Settle();
}

Strings Editor::Marked(int nPicture) const {
    Strings names;
    for (int nRow = 0, nRows = rights.Count(); nRow < nRows; nRow++) {
        if (rights.Image(nRow) == nPicture)
            names.push_back(rights.Text(nRow));
    }
    return names;
}

CWindow Editor::OpenMembers(const std::wstring& strGroup) const {
    trustees.Select({strGroup});
    dialog.Press(IDC_MEMBERS);
    return program.Dialog(L"Edit Member List");
}

CWindow Editor::OpenHolders(const std::wstring& strRight) const {
    rights.Select({strRight});
    dialog.Press(IDC_PRIVILEGED);
    return program.Dialog(L"Edit Priviliged Trustee List");
}

void Editor::Pick(const CWindow& list, const Strings& paths, const std::wstring& strTarget) const {
    Arrange(strTarget, PICKER_SCRIPT_VALUE, paths);
    list.Press(IDC_ADD_TRUSTEES);
}

void Editor::Finish(const CWindow& list, int nButton) const {
    list.BeginPress(nButton);
    WaitUntil(L"the trustee list has closed", [&] { return !IsWindow(list.Handle()); });
}
