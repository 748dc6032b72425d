#include <windows.h>

#include <lm.h>

#include "kestrane/pictures.h"
#include "tests/kestrane/editor.h"

SYSTEM_TEST("rights are granted and revoked, and the marks follow") {
    Editor editor;
    CHECK(editor.Marked(PICTURE_BLANK).size() == 35);
    CHECK(editor.rights.Text(editor.rights.Find(L"SeDebugPrivilege"), 1) == L"Debug programs");
    CHECK(editor.rights.Text(editor.rights.Find(L"SeBatchLogonRight"), 1) ==
          L"[Unable to find friendly name for privilege]");

    // Without a trustee there is nothing to do.
    editor.rights.Select({L"SeBatchLogonRight", L"SeTcbPrivilege"});
    editor.dialog.Press(IDC_GRANT);
    CHECK(HoldersOf(L"SeTcbPrivilege").empty());

    editor.trustees.Select({L"Guest"});
    CHECK(editor.Marked(PICTURE_NOT_HELD).size() == 35);
    CHECK(editor.dialog.Items(IDC_TRUSTEE).empty());
    editor.dialog.Press(IDC_GRANT);
    CHECK(editor.Marked(PICTURE_HELD) == Strings{L"SeBatchLogonRight", L"SeTcbPrivilege"});
    CHECK(HoldersOf(L"SeTcbPrivilege") == Strings{LocalName(L"Guest")});

    editor.rights.Select({L"SeTcbPrivilege"});
    editor.dialog.Press(IDC_DENY);
    CHECK(editor.Marked(PICTURE_HELD) == Strings{L"SeBatchLogonRight"});
    CHECK(HoldersOf(L"SeTcbPrivilege").empty());

    // The system knows every right in the list but one, and refuses a request that has it.
    Strings all = editor.rights.Column();
    editor.rights.Select({L"SeTcbPrivilege", L"SeUnsolicitedInputPrivilege"});
    editor.dialog.Press(IDC_GRANT);
    editor.ExpectError(L"LsaAdd / RemoveAccountRights", ERROR_NO_SUCH_PRIVILEGE);
    editor.Settle();
    CHECK(editor.Marked(PICTURE_HELD) == Strings{L"SeBatchLogonRight"});
    std::erase(all, L"SeUnsolicitedInputPrivilege");
    editor.rights.Select(all);
    editor.dialog.Press(IDC_GRANT);
    CHECK(editor.Marked(PICTURE_HELD) == all);

    editor.UseTrustee(L"GUEST");
    editor.UseTrustee(L"Everyone");
    CHECK(editor.Marked(PICTURE_HELD) == Strings{L"SeChangeNotifyPrivilege"});
    editor.UseTrustee(L"nobody at all");
    editor.ExpectError(L"LookupAccountName", ERROR_NONE_MAPPED);
    editor.Settle();
    CHECK(editor.Marked(PICTURE_BLANK).size() == 35);
    CHECK(editor.dialog.Items(IDC_TRUSTEE) == Strings{L"Everyone", L"Guest"});

    editor.Choose(IDC_TRUSTEE, L"Guest");
    CHECK(editor.Marked(PICTURE_HELD) == all);
}

SYSTEM_TEST("only the net changes to a right's holders are applied, and only on OK") {
    constexpr PCWSTR RIGHT = L"SeShutdownPrivilege";
    const std::wstring ADMINISTRATORS = L"BUILTIN\\Administrators", USERS = L"BUILTIN\\Users";
    Editor editor;
    editor.trustees.Select({L"Users"});

    for (int nButton : {IDCANCEL, IDOK}) {
        CHECK(HoldersOf(RIGHT) == Strings{ADMINISTRATORS, USERS});
        CWindow holders = editor.OpenHolders(RIGHT);
        CListView list(holders, IDC_TRUSTEES);
        CHECK(!holders.IsEnabled(IDC_REMOVE));

        editor.Pick(holders, {});
        editor.Pick(holders, {LocalPath(L"Guest"), LocalPath(L"Users"), LocalPath(L"gone"),
                              L"WinNT://NT AUTHORITY/SYSTEM"});
        CHECK(list.Column() == Strings{LocalName(L"Guest"), L"NT AUTHORITY\\SYSTEM", ADMINISTRATORS, USERS});
        CHECK((list.Image(0) == PICTURE_USER && list.Image(1) == PICTURE_GROUP));
        holders.Screenshot(L"kestrane-trustees");

        list.Select({L"NT AUTHORITY\\SYSTEM", ADMINISTRATORS, USERS});
        holders.Press(IDC_REMOVE);
        CHECK(!holders.IsEnabled(IDC_REMOVE));
        editor.Pick(holders, {LocalPath(L"Administrators")});
        CHECK(list.Column() == Strings{ADMINISTRATORS, LocalName(L"Guest")});
        editor.Finish(holders, nButton);
        editor.Settle();
    }
    CHECK(HoldersOf(RIGHT) == Strings{ADMINISTRATORS, LocalName(L"Guest")});
    CHECK(editor.rights.Image(editor.rights.Find(RIGHT)) == PICTURE_HELD);

    // One failure stops none of the other changes.
    Arrange(THIS_COMPUTER, REFUSED_CALLS_VALUE, {L"LsaAddAccountRights"});
    CWindow holders = editor.OpenHolders(RIGHT);
    CListView(holders, IDC_TRUSTEES).Select({ADMINISTRATORS});
    holders.Press(IDC_REMOVE);
    editor.Pick(holders, {LocalPath(L"Users"), L"Everyone"});
    editor.Finish(holders, IDOK);
    editor.ExpectError(L"LsaAddAccountRights", ERROR_ACCESS_DENIED);
    editor.ExpectError(L"LsaAddAccountRights", ERROR_ACCESS_DENIED);
    editor.Settle();
    CHECK(HoldersOf(RIGHT) == Strings{LocalName(L"Guest")});
}

SYSTEM_TEST("a picked domain account is never taken for a local one of the same name") {
    constexpr PCWSTR RIGHT = L"SeServiceLogonRight";
    Arrange(L"FLEET", REFUSED_CALLS_VALUE, {});
    AddUser(L"FLEET", L"amelia");
    AddUser(THIS_COMPUTER, L"amelia");

    Editor editor;
    CWindow holders = editor.OpenHolders(RIGHT);
    editor.Pick(holders, {L"WinNT://FLEET/amelia", L"WinNT://FLEET/Guest", L"WinNT://FLEET/Administrators",
                          L"WinNT://WORKGROUP/FLEET/Guest"});
    editor.Finish(holders, IDOK);
    editor.Settle();
    CHECK(HoldersOf(RIGHT) == Strings{L"FLEET\\amelia"});

    // A right outlives its holder, whose SID can still be seen and removed.
    REQUIRE(NetUserDel(L"FLEET", L"amelia") == NERR_Success);
    holders = editor.OpenHolders(RIGHT);
    CListView list(holders, IDC_TRUSTEES);
    CHECK(list.Text(0).starts_with(L"\\S-1-5-21-"));
    CHECK(list.Image(0) == PICTURE_UNKNOWN);
    list.Select({list.Text(0)});
    holders.Press(IDC_REMOVE);
    editor.Finish(holders, IDOK);
    editor.Settle();
    CHECK(HoldersOf(RIGHT).empty());
}
