// Dolvary: shows, configures and controls the services of this machine or another.
#include "classlib/apierror.h"
#include "classlib/dialog.h"
#include "classlib/text.h"
#include "dolvary/commands.h"
#include "dolvary/display.h"
#include "dolvary/fields.h"
#include "dolvary/resource.h"

const PCWSTR g_pszErrorCaption = L"Dolvary Error";

namespace {

constexpr UINT FIRST_USER_CODE = 128;
constexpr UINT_PTR STATUS_TIMER = 1;

void PostNameChange(HWND hwnd) {
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_NAME, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_NAME)));
}

BOOL OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_DOLVARY);
    SetControlText(hwnd, IDC_MACHINE, GetLocalComputerName());
    FillChoiceLists(hwnd);
    SetDlgItemInt(hwnd, IDC_USER_CODE, FIRST_USER_CODE, FALSE);
    RefreshServiceList(hwnd);
    PostNameChange(hwnd);
    VERIFY(SetTimer(hwnd, 1, 1000, 0) == 1);  // STATUS_TIMER, every second
    return TRUE;
}

void OnNameNotification(HWND hwnd, UINT uNotify) {
    // The text follows the selection only after this notification has returned.
    if (uNotify == CBN_SELCHANGE)
        PostNameChange(hwnd);
    else if (uNotify == CBN_EDITCHANGE)
        ShowServiceConfig(hwnd);
}

void OnBrowse(HWND hwnd) {
    if (auto path = PickFile(hwnd, {.pszTitle = L"Select Service",
                                    .pszFilter = L"Executable files\0*.exe\0",
                                    .dwFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY}))
        SetControlText(hwnd, IDC_PATHNAME, QuoteIfNeeded(*path));
}

void OnDropFiles(HWND hwnd, HDROP hdrop) {
    std::wstring strPath(DragQueryFileW(hdrop, 0, nullptr, 0), L'\0');
    if (DragQueryFileW(hdrop, 0, strPath.data(), strPath.size() + 1))
        SetControlText(hwnd, IDC_PATHNAME, QuoteIfNeeded(strPath));
    DragFinish(hdrop);
}

void OnTimer(HWND hwnd) {
    AppendStatusLine(hwnd);
    UpdateExecutionButtons(hwnd);
}

void OnCommand(HWND hwnd, int nID, UINT uNotify) {
    switch (nID) {
    case IDC_NAME:
        return OnNameNotification(hwnd, uNotify);
    case IDC_REFRESH:
        return RefreshServiceList(hwnd);
    case IDC_BROWSE:
        return OnBrowse(hwnd);
    case IDCANCEL:
        KillTimer(hwnd, STATUS_TIMER);
        EndDialog(hwnd, nID);
        return;
    default:
        return RunServiceCommand(hwnd, nID);
    }
}

DialogResult DlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hwnd);
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        OnTimer(hwnd);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(hwnd, reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<DlgProc>(IDD_DOLVARY);
    return 0;
}
