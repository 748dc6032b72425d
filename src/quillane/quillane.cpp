// Quillane: shows the values of a registry key, and shows them again whenever the key changes.
#include "classlib/uilayout.h"
#include "quillane/keywatch.h"
#include "quillane/resource.h"

namespace {

constexpr size_t MAX_KEY_PATH_CHARS = 199;

CUILayout g_layout;
CWatcherThread g_watcher;

unsigned WatchThread(HWND hwnd) {
    WatchKey(GetControlText(hwnd, IDC_KEY, MAX_KEY_PATH_CHARS), g_watcher,
             [hwnd](const std::wstring& strListing) { SetControlText(hwnd, IDC_VALUES, strListing); });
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
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<WatchDlg_Proc>(IDD_QUILLANE);
    return 0;
}
