// Nimbrel: an event source that reports its own start and end, and errors on request.
#include "classlib/dialog.h"
#include "messages.h"
#include "nimbrel/eventlog.h"
#include "nimbrel/resource.h"

namespace {

constexpr size_t MAX_ERROR_CODE_CHARS = 9;
constexpr DWORD CATEGORY_COUNT = CAT_APPLICATION_EVENT;  // they are numbered from 1

CEventLog g_EventLog(L"Nimbrel");

void OnSimulateError(HWND hwnd) {
    std::wstring strErrorCode = GetControlText(hwnd, IDC_ERROR_CODE, MAX_ERROR_CODE_CHARS);
    PCWSTR pszErrorCode = strErrorCode.c_str();
    if (!g_EventLog.ReportEventW(EVENTLOG_ERROR_TYPE, CAT_APPLICATION_EVENT, EVMSG_APP_ERROR,
                                 CEventLog::REUSER_NOTAPPLICABLE, 1, &pszErrorCode))
        AssertFailed(__FILE__, __LINE__,
                     "g_EventLog.ReportEventW(0x0001, ((WORD)0x00000002L), ((DWORD)0x00000066L), "
                     "CEventLog::REUSER_NOTAPPLICABLE, 1, (PCTSTR*) &pszErrorCode)");
}

void OnInstall() {
    // The parameter inserts are error codes, whose texts are in Kernel32.dll.
    if (!g_EventLog.Install(EVENTLOG_INFORMATION_TYPE | EVENTLOG_ERROR_TYPE, nullptr, L"Kernel32.dll",
                            CATEGORY_COUNT, nullptr))
        AssertFailed(__FILE__, __LINE__, "g_EventLog.Install( 0x0004 | 0x0001, 0, L\"Kernel32.dll\", 2, 0)");
}

BOOL LoggerDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_NIMBREL);
    return TRUE;
}

void LoggerDlg_OnCommand(HWND hwnd, int nID) {
    try {
        switch (nID) {
        case IDCANCEL:
            EndDialog(hwnd, nID);
            break;
        case IDC_OPEN_VIEWER:
            ShellExecuteW(hwnd, L"Open", L"eventvwr.msc", L"/s", nullptr, SW_SHOWDEFAULT);
            break;
        case IDC_SIMULATE:
            OnSimulateError(hwnd);
            break;
        case IDC_INSTALL:
            OnInstall();
            break;
        case IDC_REMOVE:
            VERIFY(g_EventLog.Uninstall());
            break;
        }
    } catch (const CFailure&) {
        // The user has seen the box, and only this command has failed.
    }
}

DialogResult LoggerDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return LoggerDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        LoggerDlg_OnCommand(hwnd, LOWORD(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    g_EventLog.ReportEventW(EVENTLOG_INFORMATION_TYPE, CAT_EXECUTION_STATUS, EVMSG_APP_STARTED);
    RunDialog<LoggerDlg_Proc>(IDD_NIMBREL);
    g_EventLog.ReportEventW(EVENTLOG_INFORMATION_TYPE, CAT_EXECUTION_STATUS, EVMSG_APP_STOPPED);
    return 0;
}
