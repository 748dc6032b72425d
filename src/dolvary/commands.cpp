#include "dolvary/commands.h"

#include "classlib/dialog.h"
#include "classlib/text.h"
#include "dolvary/display.h"
#include "dolvary/fields.h"
#include "dolvary/resource.h"

namespace {

void ReportLockAwareFailure(PCWSTR pszMessage) {
    constexpr size_t MAX_CHARS = 299;
    std::wstring strText = pszMessage;
    DWORD dwSeconds = 0;
    if (PCWSTR pszOwner = g_scm.OpenOK() ? g_scm.QueryLockOwner(&dwSeconds) : nullptr)
        strText += FormatText(L"\nThe SCM was locked %d seconds ago by \"%s\".", dwSeconds, pszOwner);
    ModuleMessageBox(ToNarrow(strText.substr(0, MAX_CHARS)).c_str());
}

bool CreateOrReconfigure(HWND hwnd, bool fCreate) {
    if (fCreate)
        return g_scm.OpenOK() &&
               CreateFromForm(g_scm, GetControlText(hwnd, IDC_NAME).c_str(), ReadFields(hwnd));

    CServiceCtrl service;
    return OpenNamedService(hwnd, service, SERVICE_START | SERVICE_CHANGE_CONFIG) &&
           ApplyEdits(service, g_shown, ReadFields(hwnd));
}

void OnCreate(HWND hwnd) {
    ModuleMessageBox(CreateOrReconfigure(hwnd, true) ? "Service creation sucessful."
                                                     : "Service creation failed.");
    RefreshServiceList(hwnd);
}

void OnReconfigure(HWND hwnd) {
    if (CreateOrReconfigure(hwnd, false))
        ModuleMessageBox("Service reconfiguration sucessful.");
    else
        ReportLockAwareFailure(L"Service reconfiguration failed.");
    RefreshServiceList(hwnd);
}

void OnRemove(HWND hwnd) {
    CServiceCtrl service;
    bool fOk = OpenNamedService(hwnd, service, DELETE) && service.Delete();
    service.Close();  // an open handle would keep the service in the list
    ModuleMessageBox(fOk ? "Service was removed successfully." : "Service could not be removed.");
    RefreshServiceList(hwnd);
}

void OnStart(HWND hwnd) {
    CServiceCtrl service;
    if (OpenNamedService(hwnd, service, SERVICE_START))
        service.Start(GetControlText(hwnd, IDC_START_PARAMS).c_str());
}

void ShowActiveDependents(HWND hwnd, CServiceCtrl& service) {
    constexpr size_t MAX_CHARS = 2047;
    std::wstring strText = L"The service can't be stopped because these services depend on it:\n";
    service.CreateDependencySnapshot(SERVICE_ACTIVE);
    for (int n = 0; n < service.GetDependencySnapshotNum(); n++)
        strText.append(service.GetDependencySnapshot(n)->lpDisplayName).append(L"\n");
    MessageBoxW(hwnd, strText.substr(0, MAX_CHARS).c_str(), L"Dolvary", MB_OK);
}

void OnStop(HWND hwnd) {
    CServiceCtrl service;
    if (OpenNamedService(hwnd, service, SERVICE_STOP | SERVICE_ENUMERATE_DEPENDENTS) &&
        ErrorOf(service.Control(SERVICE_CONTROL_STOP)) == ERROR_DEPENDENT_SERVICES_RUNNING)
        ShowActiveDependents(hwnd, service);
}

void SendControl(HWND hwnd, DWORD dwControl, DWORD dwAccess) {
    CServiceCtrl service;
    if (OpenNamedService(hwnd, service, dwAccess))
        service.Control(dwControl);
}

void OnLock(HWND hwnd) {
    if (g_scm.OpenOK() && g_scm.LockDatabase(IsChecked(hwnd, IDC_LOCK)))
        return;
    ReportLockAwareFailure(L"Locking SCM data base failed.");
    CheckDlgButton(hwnd, IDC_LOCK, BST_UNCHECKED);
}

void OnSecurity(HWND hwnd) {
    CServiceCtrl service;
    if (OpenNamedService(hwnd, service, WRITE_DAC | READ_CONTROL | SERVICE_QUERY_CONFIG))
        service.EditSecurity(hwnd);
}

}  // namespace

void RunServiceCommand(HWND hwnd, int nID) {
    switch (nID) {
    case IDC_CREATE:
        return OnCreate(hwnd);
    case IDC_RECONFIGURE:
        return OnReconfigure(hwnd);
    case IDC_REMOVE:
        return OnRemove(hwnd);
    case IDC_START:
        return OnStart(hwnd);
    case IDC_STOP:
        return OnStop(hwnd);
    case IDC_PAUSE:
        return SendControl(hwnd, SERVICE_CONTROL_PAUSE, SERVICE_PAUSE_CONTINUE);
    case IDC_CONTINUE:
        return SendControl(hwnd, SERVICE_CONTROL_CONTINUE, SERVICE_PAUSE_CONTINUE);
    case IDC_SEND_USER_CODE:
        return SendControl(hwnd, GetControlNumber(hwnd, IDC_USER_CODE), SERVICE_USER_DEFINED_CONTROL);
    case IDC_INTERROGATE:
        return SendControl(hwnd, SERVICE_CONTROL_INTERROGATE, SERVICE_INTERROGATE);
    case IDC_PARAM_CHANGE:
        return SendControl(hwnd, SERVICE_CONTROL_PARAMCHANGE, SERVICE_PAUSE_CONTINUE);
    case IDC_LOCK:
        return OnLock(hwnd);
    case IDC_SECURITY:
        return OnSecurity(hwnd);
    }
}
