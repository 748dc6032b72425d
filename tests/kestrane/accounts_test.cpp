#include <algorithm>

#include "kestrane/pictures.h"
#include "tests/kestrane/editor.h"

namespace {

const Strings INSTALLED = {L"Administrator", L"Administrators", L"Guest", L"Guests", L"Users"};

void SetInitialPassword(PCWSTR pszPassword) {
    SetEnvironmentVariableW(L"KESTRANE_INITIAL_PASSWORD", pszPassword);
}

// Sixty groups and sixty users, more than one part of each list holds.
void StaffHangar(Strings& groups, Strings& users) {
    Arrange(L"HANGAR", REFUSED_CALLS_VALUE, {});
    for (int n = 10; n < 70; n++) {
        AddGroup(L"HANGAR", groups.emplace_back(FormatText(L"Ground crew %d", n)));
        AddUser(L"HANGAR", users.emplace_back(FormatText(L"mechanic%d", n)));
    }
}

Strings FirstOf(const Strings& list, size_t nFirst) {
    return Strings(list.begin(), list.begin() + std::min(nFirst, list.size()));
}

}  // namespace

SYSTEM_TEST("a group and a user are created, joined through the picker and deleted") {
    SetInitialPassword(L"first-Secret1");
    Arrange(THIS_COMPUTER, ALLOWED_PASSWORDS_VALUE, {L"first-Secret1"});
    Editor editor;
    CHECK(editor.trustees.Column() == INSTALLED);

    editor.dialog.Press(IDC_ADD_GROUP);
    editor.NameNewRow(L"Pilots");
    editor.dialog.Press(IDC_ADD_USER);
    CHECK(!Contains(editor.AnswerNotice(), L"Secret"));
    editor.NameNewRow(L"amelia");
    CHECK(editor.trustees.Text(editor.trustees.Find(L"amelia"), 1) == L"User");
    CHECK(editor.trustees.Image(editor.trustees.Find(L"Pilots")) == PICTURE_GROUP);
    CHECK(editor.dialog.Text(IDC_TRUSTEE) == L"amelia");
    CHECK(editor.Marked(PICTURE_NOT_HELD).size() == 35);

    // Once it has a name, a row is an account like any other.
    CHECK(editor.dialog.Send(IDC_TRUSTEES, LVM_EDITLABELW, editor.trustees.Find(L"amelia")) == 0);

    CWindow members = editor.OpenMembers(L"Pilots");
    editor.Pick(members, {LocalPath(L"amelia"), LocalPath(L"Guest")});
    editor.Finish(members, IDOK);
    editor.Settle();
    CHECK(MembersOf(L"Pilots") == Strings{LocalName(L"Guest"), LocalName(L"amelia")});

    members = editor.OpenMembers(L"Pilots");
    CListView(members, IDC_TRUSTEES).Select({LocalName(L"Guest")});
    members.Press(IDC_REMOVE);
    editor.Finish(members, IDOK);
    editor.Settle();
    CHECK(MembersOf(L"Pilots") == Strings{LocalName(L"amelia")});

    // The system refuses to delete the last of these.
    for (PCWSTR pszName : {L"amelia", L"Pilots", L"Guests"}) {
        editor.trustees.Select({pszName});
        editor.dialog.Press(IDC_REMOVE);
    }
    CHECK(editor.trustees.Column() == INSTALLED);
    CHECK((!AccountExists(L"amelia") && !AccountExists(L"Pilots")));
}

SYSTEM_TEST("nothing is created without a password, from a bad name, or by an edit that is given up") {
    SetInitialPassword(nullptr);
    Editor editor;
    editor.dialog.Press(IDC_ADD_USER);
    CHECK(Contains(editor.AnswerNotice(), L"KESTRANE_INITIAL_PASSWORD"));
    editor.Settle();
    CHECK(editor.trustees.Column() == INSTALLED);

    const std::pair<PCWSTR, UINT> EDITS[] = {{L"[New Group]", VK_RETURN},
                                             {L"Dropped", VK_ESCAPE},
                                             {L"guest", VK_RETURN},
                                             {L"a*b", VK_RETURN},
                                             {L"", VK_RETURN}};
    for (auto [pszName, uKey] : EDITS) {
        editor.dialog.Press(IDC_ADD_GROUP);
        editor.NameNewRow(pszName, uKey);
        CHECK(editor.trustees.Column() == INSTALLED);
        CHECK(editor.dialog.Text(IDC_TRUSTEE) == L"");
    }

    editor.dialog.Press(IDC_ADD_GROUP);
    SendMessageW(editor.WaitForLabelEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Half"));
    PostMessageW(editor.dialog.Handle(), WM_COMMAND, IDCANCEL, 0);
    CHECK(editor.program.WaitForExit() == 0);
    CHECK((!AccountExists(L"Dropped") && !AccountExists(L"Half")));
}

SYSTEM_TEST("another computer is listed over many replies, and an unreachable one gives way to this one") {
    Strings groups, users;
    StaffHangar(groups, users);
    Strings all = groups;
    all.insert(all.end(), users.begin(), users.end());

    Editor editor;
    editor.UseTrustee(L"Users");
    editor.UseComputer(L"HANGAR");
    CHECK(editor.trustees.Column() == all);
    CHECK(editor.dialog.Text(IDC_TRUSTEE) == L"");
    CHECK(editor.Marked(PICTURE_BLANK).size() == 35);

    editor.trustees.Select({L"mechanic69"});
    editor.rights.Select({L"SeTcbPrivilege"});
    editor.dialog.Press(IDC_GRANT);
    CWindow holders = editor.OpenHolders(L"SeTcbPrivilege");
    editor.Pick(holders, {L"WinNT://HANGAR/mechanic10"}, L"HANGAR");
    editor.Finish(holders, IDOK);
    editor.Settle();
    CHECK(HoldersOf(L"SeTcbPrivilege", L"HANGAR") == Strings{L"HANGAR\\mechanic69", L"HANGAR\\mechanic10"});
    CHECK(HoldersOf(L"SeTcbPrivilege").empty());

    editor.dialog.Press(IDC_ADD_GROUP);
    editor.NameNewRow(L"Visitors");
    CHECK((AccountExists(L"HANGAR\\Visitors") && !AccountExists(L"Visitors")));

    editor.UseComputer(L"NOWHERE");
    editor.ExpectError(L"LsaOpenPolicy", RPC_S_SERVER_UNAVAILABLE);
    editor.Settle();
    CHECK(editor.dialog.Text(IDC_COMPUTER) == L"[Local Computer]");
    CHECK(editor.trustees.Column() == INSTALLED);

    editor.Choose(IDC_COMPUTER, L"HANGAR");
    CHECK(editor.trustees.Count() == 121);
    CHECK(editor.dialog.Items(IDC_COMPUTER) == Strings{L"[Local Computer]", THIS_COMPUTER, L"HANGAR"});
}

SYSTEM_TEST("lists whose resume point stays or goes back end there, with what came and the error") {
    Strings groups, users;
    StaffHangar(groups, users);
    Editor editor;

    struct Case {
        PCSTR pszWhat;
        PCWSTR pszFault;
        int nCalls;  // for both lists together
    };
    constexpr Case CASES[] = {{"stays", L"stays", 2}, {"goes back to the start", L"goes back", 4}};
    for (const Case& c : CASES) {
        INFO(std::string(c.pszWhat));
        // Enough for the lists that end, few enough that the lists that never end stop soon.
        constexpr int MAX_CALLS = 20;
        Arrange(L"HANGAR", PAGING_FAULT_VALUE, {c.pszFault, FormatText(L"%d", MAX_CALLS)});
        editor.UseComputer(L"HANGAR");
        editor.ExpectError(L"NetLocalGroupEnum", ERROR_MORE_DATA);
        editor.ExpectError(L"NetQueryDisplayInformation", ERROR_MORE_DATA);
        editor.Settle();
        CHECK(Arranged(L"HANGAR", PAGING_FAULT_VALUE).at(1) == FormatText(L"%d", MAX_CALLS - c.nCalls));

        // Each row came once, from the start of its list, and some are missing.
        Strings types = editor.trustees.Column(1);
        size_t nGroups = std::ranges::count(types, L"Group");
        size_t nUsers = types.size() - nGroups;
        CHECK((nGroups > 0 && nGroups < groups.size() && nUsers > 0 && nUsers < users.size()));
        Strings expected = FirstOf(groups, nGroups);
        Strings firstUsers = FirstOf(users, nUsers);
        expected.insert(expected.end(), firstUsers.begin(), firstUsers.end());
        CHECK(editor.trustees.Column() == expected);
    }
}

SYSTEM_TEST("each refused account call gets its own box, and the work goes on") {
    Editor editor;
    Arrange(THIS_COMPUTER, REFUSED_CALLS_VALUE, {L"NetLocalGroupAddMembers", L"NetLocalGroupDelMembers"});
    CWindow members = editor.OpenMembers(L"Guests");
    CListView(members, IDC_TRUSTEES).Select({LocalName(L"Guest")});
    members.Press(IDC_REMOVE);
    editor.Pick(members, {LocalPath(L"Administrator")});
    editor.Finish(members, IDOK);
    editor.ExpectError(L"NetLocalGroupAddMembers", ERROR_ACCESS_DENIED);
    editor.ExpectError(L"NetLocalGroupDelMembers", ERROR_ACCESS_DENIED);

    Arrange(THIS_COMPUTER, REFUSED_CALLS_VALUE, {L"NetLocalGroupGetMembers"});
    editor.dialog.Press(IDC_MEMBERS);
    editor.ExpectError(L"NetLocalGroupGetMembers", ERROR_ACCESS_DENIED);
    editor.Settle();
    CHECK(GetWindowsOf(editor.program.Id()).size() == 1);

    Arrange(THIS_COMPUTER, REFUSED_CALLS_VALUE, {L"LsaOpenPolicy", L"NetLocalGroupEnum"});
    editor.dialog.Press(IDC_USE_COMPUTER);
    editor.ExpectError(L"LsaOpenPolicy", ERROR_ACCESS_DENIED);
    editor.ExpectError(L"LsaOpenPolicy", ERROR_ACCESS_DENIED);
    CHECK(editor.AnswerNotice() == L"Kestrane has no computer system to manage");
    editor.ExpectError(L"NetLocalGroupEnum", ERROR_ACCESS_DENIED);
    editor.Settle();
    CHECK(editor.trustees.Column() == Strings{L"Administrator", L"Guest"});

    editor.UseTrustee(L"Guest");
    editor.ExpectError(L"LsaEnumerateAccountRights", ERROR_INVALID_HANDLE);

    // The box has no owner, so the dialog can be closed while the command waits for it.
    Arrange(THIS_COMPUTER, REFUSED_CALLS_VALUE, {});
    editor.Settle();
    editor.dialog.Send(IDC_COMPUTER, CB_SETCURSEL, -1);
    editor.dialog.Type(IDC_COMPUTER, L"NOWHERE");
    editor.dialog.BeginPress(IDC_USE_COMPUTER);
    WaitUntil(L"the box opens", [&] { return editor.program.ShowsBox(); });
    SendMessageW(editor.dialog.Handle(), WM_COMMAND, IDCANCEL, 0);
    editor.ExpectError(L"LsaOpenPolicy", RPC_S_SERVER_UNAVAILABLE);
    CHECK(editor.program.WaitForExit() == 0);
}
