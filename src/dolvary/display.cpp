#include "dolvary/display.h"

#include <algorithm>

#include "classlib/apierror.h"
#include "classlib/dialog.h"
#include "classlib/text.h"
#include "dolvary/combobox.h"
#include "dolvary/fields.h"
#include "dolvary/resource.h"

CScmCtrl g_scm(SC_MANAGER_CONNECT, nullptr);
ShownService g_shown;

namespace {

void Reconnect(HWND hwnd) {
    constexpr DWORD ACCESS = SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_ENUMERATE_SERVICE |
                             SC_MANAGER_LOCK | SC_MANAGER_QUERY_LOCK_STATUS;

    // The lock goes with the old connection.
    CheckDlgButton(hwnd, IDC_LOCK, BST_UNCHECKED);
    if (g_scm.Open(ACCESS, GetControlText(hwnd, IDC_MACHINE, MAX_COMPUTERNAME_LENGTH).c_str()))
        return;

    ModuleMessageBox("Open SCM on specified machine failed.");
    SetControlText(hwnd, IDC_MACHINE, GetLocalComputerName());
    g_scm.Open(ACCESS, nullptr);
}

void FillNameList(HWND hwnd) {
    std::wstring strPrevious = GetControlText(hwnd, IDC_NAME);
    CComboBox names(hwnd, IDC_NAME);
    names.Clear();

    // A list that breaks off shows what came before, and why it ends there.
    DWORD dwErr = NO_ERROR;
    if (g_scm.OpenOK()) {
        dwErr = ErrorOf(g_scm.CreateStatusSnapshot(SERVICE_STATE_ALL));
        for (int n = 0; n < g_scm.GetStatusSnapshotNum(); n++)
            names.Add(g_scm.GetStatusSnapshot(n)->lpServiceName);
    }
    names.Select(std::max(names.FindPrefix(strPrevious.c_str()), 0));

    // Owned, so that no click on the dialog refreshes the list again beneath it and opens another.
    if (dwErr != NO_ERROR)
        ReportApiError(L"EnumServicesStatus", dwErr, hwnd);
}

void ClearStatusList(HWND hwnd) {
    SendDlgItemMessageW(hwnd, IDC_STATUS, LB_RESETCONTENT, 0, 0);
}

PCWSTR GetStateText(DWORD dwState) {
    constexpr PCWSTR STATES[] = {L"Unknown", L"Stopped",          L"Start pending", L"Stop pending",
                                 L"Running", L"Continue pending", L"Pause pending", L"Paused"};
    return STATES[dwState < std::size(STATES) ? dwState : 0];
}

}  // namespace

bool OpenNamedService(HWND hwnd, CServiceCtrl& service, DWORD dwDesiredAccess) {
    return g_scm.OpenOK() &&
           service.Open(g_scm, TRUE, GetControlText(hwnd, IDC_NAME).c_str(), dwDesiredAccess);
}

void RefreshServiceList(HWND hwnd) {
    Reconnect(hwnd);
    FillNameList(hwnd);
    ShowServiceConfig(hwnd);
}

void ShowServiceConfig(HWND hwnd) {
    CServiceCtrl service;
    bool fOpen = OpenNamedService(hwnd, service, SERVICE_QUERY_CONFIG);
    if (fOpen)
        g_shown = FillFields(hwnd, service);

    ClearStatusList(hwnd);
    EnableControl(hwnd, IDC_CREATE, !fOpen);
    for (int nID : {IDC_RECONFIGURE, IDC_REMOVE, IDC_SECURITY})
        EnableControl(hwnd, nID, fOpen);
    UpdateExecutionButtons(hwnd);
}

void AppendStatusLine(HWND hwnd) {
    CServiceCtrl service;
    SERVICE_STATUS ss;
    if (!OpenNamedService(hwnd, service, SERVICE_QUERY_STATUS) || !service.QueryStatus(&ss))
        return ClearStatusList(hwnd);

    int nLine = SendDlgItemMessageW(hwnd, IDC_STATUS, LB_GETCOUNT, 0, 0);
    std::wstring strLine =
        FormatText(L"%d: %s (ChkPt=%u, WtHnt=%u), WErr=%u, SErr=%u", nLine, GetStateText(ss.dwCurrentState),
                   ss.dwCheckPoint, ss.dwWaitHint, ss.dwWin32ExitCode, ss.dwServiceSpecificExitCode);
    SendDlgItemMessageW(hwnd, IDC_STATUS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strLine.c_str()));
    SendDlgItemMessageW(hwnd, IDC_STATUS, LB_SETCURSEL, nLine, 0);  // scrolls it into view
}

void UpdateExecutionButtons(HWND hwnd) {
    CServiceCtrl service;
    SERVICE_STATUS_PROCESS ssp{};
    bool fOk = OpenNamedService(hwnd, service, SERVICE_QUERY_STATUS) && service.QueryStatusEx(&ssp);
    bool fStopped = fOk && ssp.dwCurrentState == SERVICE_STOPPED;
    bool fActive = fOk && !fStopped;
    bool fPausable = fOk && (ssp.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE);

    // The button just pressed may go out of use, and the focus then goes on to the one that takes its place.
    const ControlUse controls[] = {{IDC_START_PARAMS, fStopped},
                                   {IDC_START, fStopped},
                                   {IDC_STOP, fActive && (ssp.dwControlsAccepted & SERVICE_ACCEPT_STOP)},
                                   {IDC_PAUSE, fPausable && ssp.dwCurrentState == SERVICE_RUNNING},
                                   {IDC_CONTINUE, fPausable && ssp.dwCurrentState == SERVICE_PAUSED},
                                   {IDC_INTERROGATE, fOk},
                                   {IDC_PARAM_CHANGE, fActive},
                                   {IDC_SEND_USER_CODE, fActive},
                                   {IDC_USER_CODE, fActive}};
    PutControlsInUse(hwnd, controls);
}
