// Quillane: shows the values of a registry key, and shows them again whenever the key changes.
#include "classlib/uilayout.h"
#include "quillane/keywatch.h"
#include "quillane/resource.h"

namespace {

constexpr size_t MAX_KEY_PATH_CHARS = 199;

constexpr UINT WM_SHOW_LISTING = WM_APP;  // sent; lParam points to the listing, a std::wstring

CUILayout g_layout;
CWatcherThread g_watcher;

unsigned WatchThread(HWND hwnd) {
    WatchKey(GetControlText(hwnd, IDC_KEY, MAX_KEY_PATH_CHARS), g_watcher,
             [hwnd](const std::wstring& strListing) {
                 SendMessageW(hwnd, WM_SHOW_LISTING, 0, reinterpret_cast<LPARAM>(&strListing));
             });
    return 0;
}

BOOL WatchDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_QUILLANE);
    g_layout.Initialize(hwnd);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_VALUES);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT, IDC_KEY);
    SetControlText(hwnd, IDC_KEY, L"SOFTWARE\\Quillane");
    return TRUE;
}

// A key that changes often is listed over and over, and the user reads on where they were, as far as the new
// listing reaches. On the dialog's thread, so that no input comes between.
void ShowListing(HWND hwnd, const std::wstring& strListing) {
    HWND hwndValues = GetDlgItem(hwnd, IDC_VALUES);
    DWORD dwStart = 0, dwEnd = 0;
    SendMessageW(hwndValues, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
    LRESULT nFirstLine = SendMessageW(hwndValues, EM_GETFIRSTVISIBLELINE, 0, 0);
    SetControlText(hwnd, IDC_VALUES, strListing);
    SendMessageW(hwndValues, EM_SETSEL, dwStart, dwEnd);
    // Setting the selection may have scrolled to it.
    SendMessageW(hwndValues, EM_LINESCROLL, 0,
                 nFirstLine - SendMessageW(hwndValues, EM_GETFIRSTVISIBLELINE, 0, 0));
}

void OnWatch(HWND hwnd) {
    // IDOK is also what the dialog manager makes of Enter, so it may come without the button.
    if (!IsWindowEnabled(GetDlgItem(hwnd, IDOK)))
        return;
    EnableControl(hwnd, IDOK, false);
    g_watcher.Start<WatchThread>(hwnd);
}

void WatchDlg_OnCommand(HWND hwnd, int nID) {
    switch (nID) {
    case IDOK:
        OnWatch(hwnd);
        break;
    case IDCANCEL:
        g_watcher.Stop();
        EndDialog(hwnd, nID);
        break;
    }
}

DialogResult WatchDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return WatchDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        WatchDlg_OnCommand(hwnd, LOWORD(wParam));
        return 0;
    case WM_SHOW_LISTING:
        ShowListing(hwnd, *reinterpret_cast<const std::wstring*>(lParam));
        return 0;
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<WatchDlg_Proc>(IDD_QUILLANE);
    return 0;
}
