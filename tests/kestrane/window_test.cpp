#include "tests/kestrane/editor.h"

namespace {

void ClickHeader(const Editor& editor, int nListID, int x) {
    auto hwndHeader = reinterpret_cast<HWND>(editor.dialog.Send(nListID, LVM_GETHEADER));
    SendMessageW(hwndHeader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    SendMessageW(hwndHeader, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
}

HWND FindContextMenu(const Editor& editor) {
    for (HWND hwnd : GetWindowsOf(editor.program.Id())) {
        WCHAR szClass[16] = L"";
        GetClassNameW(hwnd, szClass, std::size(szClass));
        if (szClass == L"#32768"s)
            return hwnd;
    }
    return nullptr;
}

// Opens the context menu over a control, at a point of the screen, and returns the menu's window once it
// shows where it stays. A menu opened while the command that the last one chose is still ending closes by
// itself.
HWND OpenContextMenu(const Editor& editor, int nID, POINT pt) {
    editor.Settle();
    SendAndSettle(editor.dialog.Handle(), WM_CONTEXTMENU,
                  reinterpret_cast<WPARAM>(editor.dialog.Control(nID)), MAKELPARAM(pt.x, pt.y));
    HWND hwndMenu = FindContextMenu(editor);
    Ensure(hwndMenu, L"find the context menu");
    WaitUntil(L"the context menu shows", [&] { return IsWindowVisible(hwndMenu); });
    return hwndMenu;
}

// Opens the context menu over a control and chooses the item so many places down.
void ChooseFromMenu(const Editor& editor, int nID, int nPlaces) {
    OpenContextMenu(editor, nID, {50, 50});
    HWND hwnd = editor.dialog.Handle();
    while (nPlaces--)
        PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(hwnd, WM_CHAR, L'\r', 1);
}

SIZE GetWindowSize(const CWindow& window) {
    RECT rc;
    GetWindowRect(window.Handle(), &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Whether a drag to half the opening size stops at the opening size.
bool IsOpeningSizeTheLeast(const CWindow& window, SIZE sizeOpening) {
    SIZE size = GetWindowSize(window);
    window.GrowBy(sizeOpening.cx / 2 - size.cx, sizeOpening.cy / 2 - size.cy);
    size = GetWindowSize(window);
    return size.cx == sizeOpening.cx && size.cy == sizeOpening.cy;
}

}  // namespace

SYSTEM_TEST("the lists sort, the buttons and menus follow the selection, and the dialog resizes") {
    AddUser(THIS_COMPUTER, L"amelia");
    AddGroup(THIS_COMPUTER, L"Pilots");
    Editor editor;
    const CWindow& dialog = editor.dialog;
    for (int nID : {IDC_REMOVE, IDC_MEMBERS, IDC_GRANT, IDC_DENY, IDC_PRIVILEGED})
        CHECK(!dialog.IsEnabled(nID));

    const Strings BY_NAME = editor.trustees.Column();
    for (int nClick = 0; nClick < 2; nClick++) {
        ClickHeader(editor, IDC_TRUSTEES, dialog.Send(IDC_TRUSTEES, LVM_GETCOLUMNWIDTH, 0) + 40);
        CHECK(editor.trustees.Column() == Strings{L"Administrators", L"Guests", L"Pilots", L"Users",
                                                  L"Administrator", L"amelia", L"Guest"});
    }
    ClickHeader(editor, IDC_TRUSTEES, 40);
    CHECK(editor.trustees.Column() == BY_NAME);
    ClickHeader(editor, IDC_PRIVILEGES, dialog.Send(IDC_PRIVILEGES, LVM_GETCOLUMNWIDTH, 0) + 40);
    CHECK(editor.rights.Find(L"SeTcbPrivilege") < editor.rights.Find(L"SeAuditPrivilege"));
    ClickHeader(editor, IDC_PRIVILEGES, 40);

    editor.trustees.Select({L"amelia"});
    CHECK((dialog.IsEnabled(IDC_REMOVE) && !dialog.IsEnabled(IDC_MEMBERS)));
    ChooseFromMenu(editor, IDC_TRUSTEES, 4);
    CHECK(editor.AnswerNotice() == L"You can not edit the member list of a user.");

    // A screen left of or above the primary one has negative coordinates.
    HWND hwndMenu = OpenContextMenu(editor, IDC_PRIVILEGES, {-30, -20});
    RECT rcMenu;
    GetWindowRect(hwndMenu, &rcMenu);
    CHECK((rcMenu.left <= 0 && rcMenu.top <= 0));
    PostMessageW(dialog.Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    WaitUntil(L"the menu closes", [&] { return !IsWindowVisible(hwndMenu); });

    editor.trustees.Select({L"Administrators"});
    editor.rights.Select({L"SeDebugPrivilege"});
    dialog.Screenshot(L"kestrane");

    RECT rcTrustees = dialog.Bounds(IDC_TRUSTEES), rcRights = dialog.Bounds(IDC_PRIVILEGES);
    RECT rcGrant = dialog.Bounds(IDC_GRANT);
    SIZE sizeOpening = GetWindowSize(dialog);
    dialog.GrowBy(200, 100);
    CHECK(dialog.Bounds(IDC_TRUSTEES).right == rcTrustees.right + 100);
    CHECK(dialog.Bounds(IDC_PRIVILEGES).left == rcRights.left + 100);
    CHECK(dialog.Bounds(IDC_PRIVILEGES).right == rcRights.right + 200);
    CHECK(dialog.Bounds(IDC_GRANT).left == rcGrant.left + 100);
    CHECK(dialog.Bounds(IDC_GRANT).top == rcGrant.top + 100);
    dialog.Screenshot(L"kestrane-large");
    CHECK(IsOpeningSizeTheLeast(dialog, sizeOpening));

    ChooseFromMenu(editor, IDC_USE_TRUSTEE, 3);
    CWindow holders = editor.program.Dialog(L"Edit Priviliged Trustee List");
    RECT rcOk = holders.Bounds(IDOK);
    sizeOpening = GetWindowSize(holders);
    holders.GrowBy(40, 30);
    CHECK(holders.Bounds(IDOK).left == rcOk.left + 40);
    holders.Screenshot(L"kestrane-trustees-large");
    CHECK(IsOpeningSizeTheLeast(holders, sizeOpening));
    holders.Close();

    dialog.PostKey(IDC_PRIVILEGES, VK_RETURN);
    editor.Settle();
    CHECK(IsWindowVisible(dialog.Handle()));
    dialog.PostKey(IDC_PRIVILEGES, VK_ESCAPE);
    CHECK(editor.program.WaitForExit() == 0);
}
