// Yarrowen: shows the time of a machine that runs the time service, as a local date and time.
#include <iterator>

#include "classlib/dialog.h"
#include "classlib/text.h"
#include "yarrowen/resource.h"
#include "yarrowen/timequery.h"

namespace {

void ShowFailure(HWND hwnd, DWORD dwErr) {
    SetControlText(hwnd, IDC_DATE, L"Error");
    SetControlText(hwnd, IDC_TIME, L"Error");

    std::wstring strText = GetSystemErrorText(dwErr, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!strText.empty())
        ModuleMessageBox(ToNarrow(strText).c_str());
}

void ShowLocalTime(HWND hwnd, const SYSTEMTIME& stUtc) {
    // A valid time can still lie beyond the calendar's ends in this zone.
    SYSTEMTIME st;
    WCHAR szDate[500], szTime[500];
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &stUtc, &st) ||
        !GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, szDate, std::size(szDate)) ||
        !GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, szTime, std::size(szTime)))
        return ShowFailure(hwnd, ERROR_INVALID_DATA);

    SetControlText(hwnd, IDC_DATE, szDate);
    SetControlText(hwnd, IDC_TIME, szTime);
}

void OnRequestTime(HWND hwnd) {
    SYSTEMTIME stUtc;
    if (DWORD dwErr = QueryServerTime(GetControlText(hwnd, IDC_SERVER), stUtc))
        return ShowFailure(hwnd, dwErr);
    ShowLocalTime(hwnd, stUtc);
}

BOOL OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_YARROWEN);
    SetControlText(hwnd, IDC_SERVER, L".");
    return TRUE;
}

void OnCommand(HWND hwnd, int nID) {
    if (nID == IDOK)
        OnRequestTime(hwnd);
    else if (nID == IDCANCEL)
        EndDialog(hwnd, nID);
}

DialogResult DlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hwnd);
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<DlgProc>(IDD_YARROWEN);
    return 0;
}
