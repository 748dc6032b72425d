// Kestrane: edits a computer's users and local groups, and the privileges and logon rights that they hold.
#include <windows.h>

#include <windowsx.h>

#include "classlib/apierror.h"
#include "classlib/listview.h"
#include "kestrane/maindialog.h"
#include "kestrane/pictures.h"
#include "kestrane/privileges.h"
#include "kestrane/trustees.h"

const PCWSTR g_pszErrorCaption = L"Kestrane Error";

namespace {

constexpr SIZE BUTTON_ICON_SIZE = {93, 16};
constexpr int TYPE_COLUMN_WIDTH = 100;

enum ContextMenu : int { MENU_TRUSTEES, MENU_PRIVILEGES };

void AnchorControls(HWND hwnd, CUILayout& layout) {
    layout.Initialize(hwnd);
    layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_MIDDLE, IDC_TRUSTEES);
    layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_BOTTOM_RIGHT, IDC_PRIVILEGES);
    layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_MIDDLE, FALSE, IDC_TRUSTEE_LABEL, IDC_TRUSTEE,
                          IDC_USE_TRUSTEE);
    layout.AnchorControls(ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_LEFT, FALSE, IDC_ADD_USER, IDC_ADD_GROUP,
                          IDC_REMOVE, IDC_MEMBERS);
    layout.AnchorControls(ANCHOR_BOTTOM_MIDDLE, ANCHOR_BOTTOM_MIDDLE, FALSE, IDC_PRIVILEGED, IDC_GRANT,
                          IDC_DENY);
}

void SetButtonIcon(HWND hwnd, int nID, int nIconID) {
    HANDLE hIcon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIconID), IMAGE_ICON,
                              BUTTON_ICON_SIZE.cx, BUTTON_ICON_SIZE.cy, LR_DEFAULTSIZE);
    SendDlgItemMessageW(hwnd, nID, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon));
}

int GetClientWidth(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc.right;
}

void SetUpLists(HWND hwnd, HIMAGELIST hImageList) {
    HWND hPrivileges = GetDlgItem(hwnd, IDC_PRIVILEGES);
    ListView_SetImageList(hPrivileges, hImageList, LVSIL_SMALL);
    int cxHalf = GetClientWidth(hPrivileges) / 2;
    InsertListColumn(hPrivileges, 0, L"Privilege Programmatic Name", cxHalf);
    InsertListColumn(hPrivileges, 1, L"Privilege Friendly Name", cxHalf);

    HWND hTrustees = GetDlgItem(hwnd, IDC_TRUSTEES);
    ListView_SetImageList(hTrustees, hImageList, LVSIL_SMALL);
    InsertListColumn(hTrustees, 0, L"Trustee Name", GetClientWidth(hTrustees) - TYPE_COLUMN_WIDTH);
    InsertListColumn(hTrustees, 1, L"Trustee Type", TYPE_COLUMN_WIDTH);
}

BOOL AccountDlg_OnInitDialog(HWND hwnd, MainState& state) {
    SetDialogIcons(hwnd, IDI_KESTRANE);
    SetDialogState(hwnd, &state);
    AnchorControls(hwnd, state.layout);
    SetButtonIcon(hwnd, IDC_GRANT, IDI_GRANT);
    SetButtonIcon(hwnd, IDC_DENY, IDI_DENY);
    state.hImageList = LoadPictures();
    SetUpLists(hwnd, state.hImageList);

    AddToHistory(hwnd, IDC_COMPUTER, L"[Local Computer]");
    SendDlgItemMessageW(hwnd, IDC_COMPUTER, CB_SETCURSEL, 0, 0);
    ConnectToComputer(hwnd);
    FillPrivilegeList(hwnd);
    UpdateButtons(hwnd);
    return TRUE;
}

void OnClose(HWND hwnd) {
    // Closing ends a label edit, and a half-typed name must not become an account.
    MainState& state = GetMainState(hwnd);
    state.fClosed = true;
    state.hPolicy.Close();
    EndDialog(hwnd, IDCANCEL);
}

void AccountDlg_OnCommand(HWND hwnd, int nID, HWND hwndCtl, UINT codeNotify) {
    switch (nID) {
    case IDCANCEL:
        return OnClose(hwnd);
    case IDC_ADD_USER:
        return OnAddTrustee(hwnd, TRUSTEE_USER);
    case IDC_ADD_GROUP:
        return OnAddTrustee(hwnd, TRUSTEE_GROUP);
    case IDC_REMOVE:
        return OnRemoveTrustee(hwnd);
    case IDC_MEMBERS:
        return OnMembers(hwnd);
    case IDC_PRIVILEGED:
        return OnPrivileged(hwnd);
    case IDC_GRANT:
    case IDC_DENY:
        return OnGrantDeny(hwnd, nID == IDC_GRANT);
    case IDC_TRUSTEE:
        return OnTrusteeComboSelect(hwnd, codeNotify, hwndCtl);
    case IDC_USE_TRUSTEE:
        return OnUseTrustee(hwnd);
    case IDC_USE_COMPUTER:
        return ConnectToComputer(hwnd);
    case IDC_COMPUTER:
        return OnComputerComboSelect(hwnd, codeNotify, hwndCtl);
    }
}

void SortByClickedColumn(NMHDR* pnmh) {
    ListView_SortItemsEx(pnmh->hwndFrom, CompareListItems, reinterpret_cast<LPARAM>(pnmh));
}

LRESULT OnTrusteeListNotify(HWND hwnd, NMHDR* pnmh) {
    switch (pnmh->code) {
    case LVN_BEGINLABELEDITW:
        return OnBeginLabelEdit(*reinterpret_cast<NMLVDISPINFOW*>(pnmh));
    case LVN_ENDLABELEDITW:
        return OnEndLabelEdit(hwnd, *reinterpret_cast<NMLVDISPINFOW*>(pnmh));
    case LVN_COLUMNCLICK:
        SortByClickedColumn(pnmh);
        break;
    case LVN_ITEMCHANGED:
        OnTrusteeRowChanged(hwnd, *reinterpret_cast<NMLISTVIEW*>(pnmh));
        UpdateButtons(hwnd);
        break;
    }
    return 0;
}

LRESULT OnPrivilegeListNotify(HWND hwnd, NMHDR* pnmh) {
    if (pnmh->code == LVN_COLUMNCLICK)
        SortByClickedColumn(pnmh);
    else if (pnmh->code == LVN_ITEMCHANGED)
        UpdateButtons(hwnd);
    return 0;
}

LRESULT AccountDlg_OnNotify(HWND hwnd, int nID, NMHDR* pnmh) {
    if (nID == IDC_TRUSTEES)
        return OnTrusteeListNotify(hwnd, pnmh);
    return nID == IDC_PRIVILEGES ? OnPrivilegeListNotify(hwnd, pnmh) : 0;
}

void AccountDlg_OnContextMenu(HWND hwnd, HWND hwndClicked, int x, int y) {
    CAutoClose<HMENU, DestroyMenu> hMenu(
        LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_CONTEXT_MENUS)));
    HMENU hMenuPopup =
        GetSubMenu(hMenu, GetDlgCtrlID(hwndClicked) == IDC_TRUSTEES ? MENU_TRUSTEES : MENU_PRIVILEGES);
    VERIFY(hMenuPopup != NULL);
    TrackPopupMenu(hMenuPopup, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, hwnd, nullptr);
}

DialogResult AccountDlg_DlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG)
        return AccountDlg_OnInitDialog(hwnd, *reinterpret_cast<MainState*>(lParam));

    auto* pState = GetDialogState<MainState>(hwnd);
    if (!pState || pState->fClosed)
        return NOT_HANDLED;

    switch (uMsg) {
    case WM_COMMAND:
        AccountDlg_OnCommand(hwnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return AccountDlg_OnNotify(hwnd, wParam, reinterpret_cast<NMHDR*>(lParam));
    case WM_CONTEXTMENU:
        AccountDlg_OnContextMenu(hwnd, reinterpret_cast<HWND>(wParam), GET_X_LPARAM(lParam),
                                 GET_Y_LPARAM(lParam));
        return 0;
    }
    return pState->layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    InitCommonControls();
    MainState state;
    RunDialog<AccountDlg_DlgProc>(IDD_KESTRANE, nullptr, reinterpret_cast<LPARAM>(&state));
    return 0;
}
