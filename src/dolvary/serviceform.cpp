#include "dolvary/serviceform.h"

namespace {

// The result's own terminator is the second NUL at the end.
std::wstring ToNameList(const std::wstring& strLine) {
    // An empty name would end the list early and lose the names after it.
    std::wstring strList;
    for (WCHAR ch : strLine)
        if (ch != L',' || (!strList.empty() && strList.back() != L','))
            strList += ch;
    strList += L'\0';
    SwapSeparators(strList.data(), L',', L'\0');
    return strList;
}

DWORD WithInteraction(DWORD dwServiceType, bool fInteractive) {
    return (dwServiceType & ~SERVICE_INTERACTIVE_PROCESS) | (fInteractive ? SERVICE_INTERACTIVE_PROCESS : 0);
}

// Lays the rows over the service's actions. A row has no selection where its list lacks the action's type.
std::vector<SC_ACTION> MergeActions(const ServiceForm& form, std::vector<SC_ACTION> actions) {
    for (size_t n = 0; n < form.actionRows.size(); n++) {
        const ActionRow& row = form.actionRows[n];
        if (n == actions.size()) {
            if (row.nType == NO_ACTION_SELECTED)
                break;
            actions.emplace_back();
        }
        if (row.nType != NO_ACTION_SELECTED)
            actions[n].Type = static_cast<SC_ACTION_TYPE>(row.nType);
        actions[n].Delay = row.dwDelay;
    }
    return actions;
}

PCWSTR IfEdited(const std::wstring& strShown, const std::wstring& strNow) {
    return strNow == strShown ? nullptr : strNow.c_str();
}

DWORD IfEdited(DWORD dwShown, DWORD dwNow) {
    return dwNow == dwShown ? SERVICE_NO_CHANGE : dwNow;
}

DWORD GetEditedType(const ShownService& shown, const ServiceForm& form) {
    if (form.dwServiceType != shown.form.dwServiceType)
        return WithInteraction(form.dwServiceType, form.fInteractive);
    if (form.fInteractive != shown.form.fInteractive)
        return WithInteraction(shown.dwServiceType, form.fInteractive);
    return SERVICE_NO_CHANGE;
}

bool ApplyConfigEdits(CServiceCtrl& service, const ShownService& shown, const ServiceForm& form) {
    const ServiceForm& old = shown.form;
    std::wstring strDependencies = ToNameList(form.strDependencies);
    return service.Reconfigure({
        .pszDisplayName = IfEdited(old.strDisplayName, form.strDisplayName),
        .pszDescription = IfEdited(old.strDescription, form.strDescription),
        .dwServiceType = GetEditedType(shown, form),
        .dwStartType = IfEdited(old.dwStartType, form.dwStartType),
        .dwErrorControl = IfEdited(old.dwErrorControl, form.dwErrorControl),
        .pszBinaryPathName = IfEdited(old.strPath, form.strPath),
        .pszLoadOrderGroup = IfEdited(old.strGroup, form.strGroup),
        .pszDependencies = form.strDependencies == old.strDependencies ? nullptr : strDependencies.c_str(),
        .pszServiceStartName =
            form.strPassword.empty() ? IfEdited(old.strAccount, form.strAccount) : form.strAccount.c_str(),
        .pszPassword = form.strPassword.c_str(),
    });
}

bool ApplyRecoveryEdits(CServiceCtrl& service, const ShownService& shown, const ServiceForm& form) {
    const ServiceForm& old = shown.form;
    PCWSTR pszRebootMsg = IfEdited(old.strRebootMsg, form.strRebootMsg);
    PCWSTR pszCommand = IfEdited(old.strCommand, form.strCommand);
    bool fRowsEdited = form.actionRows != old.actionRows;
    if (!fRowsEdited && form.dwResetPeriod == old.dwResetPeriod)
        return (!pszRebootMsg && !pszCommand) ||
               service.ConfigureFailureActions(0, pszRebootMsg, pszCommand, {});

    // The period and the actions can only be written together, which would wipe out what could not be read.
    if (!shown.actions)
        return false;

    // A service repeats its last action, so filling a short list up with "None" would change what it does.
    bool fKeepActions = !fRowsEdited && !shown.actions->empty();
    return service.ConfigureFailureActions(
        form.dwResetPeriod, pszRebootMsg, pszCommand,
        fKeepActions ? *shown.actions : MergeActions(form, *shown.actions));
}

}  // namespace

bool CreateFromForm(CScmCtrl& scm, PCWSTR pszName, const ServiceForm& form) {
    std::wstring strDependencies = ToNameList(form.strDependencies);
    ServiceConfig config{
        .pszDisplayName = form.strDisplayName.c_str(),
        .pszDescription = form.strDescription.c_str(),
        .dwServiceType = WithInteraction(form.dwServiceType, form.fInteractive),
        .dwStartType = form.dwStartType,
        .dwErrorControl = form.dwErrorControl,
        .pszBinaryPathName = form.strPath.c_str(),
        .pszLoadOrderGroup = form.strGroup.c_str(),
        .pszDependencies = strDependencies.c_str(),
        .pszServiceStartName = form.strAccount.c_str(),
        .pszPassword = form.strPassword.c_str(),
    };

    // Setting a restart action takes the right to start the service.
    CServiceCtrl service;
    return service.Create(scm, pszName, config, SERVICE_START) &&
           service.ConfigureFailureActions(form.dwResetPeriod, form.strRebootMsg.c_str(),
                                           form.strCommand.c_str(), MergeActions(form, {}));
}

bool ApplyEdits(CServiceCtrl& service, const ShownService& shown, const ServiceForm& form) {
    return ApplyConfigEdits(service, shown, form) && ApplyRecoveryEdits(service, shown, form);
}

void SwapSeparators(PWSTR psz, WCHAR chFrom, WCHAR chTo) {
    for (; *psz && (psz = wcschr(psz, chFrom)); psz++)
        *psz = psz[1] ? chTo : L'\0';
}

std::wstring QuoteIfNeeded(const std::wstring& strPath) {
    return strPath.find(L' ') == strPath.npos ? strPath : L'"' + strPath + L'"';
}
