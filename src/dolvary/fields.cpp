#include "dolvary/fields.h"

#include <algorithm>

#include "classlib/dialog.h"
#include "classlib/registry.h"
#include "classlib/text.h"
#include "dolvary/combobox.h"
#include "dolvary/resource.h"

namespace {

struct Choice {
    PCWSTR pszText;
    DWORD dwValue;
};

constexpr Choice SERVICE_TYPES[] = {
    {L"Own process", SERVICE_WIN32_OWN_PROCESS},
    {L"Shares process", SERVICE_WIN32_SHARE_PROCESS},
};
constexpr Choice START_TYPES[] = {
    {L"Automatic", SERVICE_AUTO_START},
    {L"Demand", SERVICE_DEMAND_START},
    {L"Disabled", SERVICE_DISABLED},
};
constexpr Choice ERROR_CONTROLS[] = {
    {L"Ignore", SERVICE_ERROR_IGNORE},
    {L"Normal", SERVICE_ERROR_NORMAL},
    {L"Severe", SERVICE_ERROR_SEVERE},
    {L"Critical", SERVICE_ERROR_CRITICAL},
};

constexpr struct {
    int nTypeID;
    int nDelayID;
} ACTION_ROWS[] = {
    {IDC_FIRST_ACTION, IDC_FIRST_DELAY},
    {IDC_SECOND_ACTION, IDC_SECOND_DELAY},
    {IDC_SUBSEQUENT_ACTION, IDC_SUBSEQUENT_DELAY},
};

constexpr WCHAR NO_GROUP[] = L"(none)";
constexpr WCHAR GROUP_ORDER_KEY[] = L"SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder";

void AddChoices(CComboBox combo, std::span<const Choice> choices) {
    for (const Choice& choice : choices)
        combo.Add(choice.pszText);
}

// A value that is not on offer selects the first entry.
void SelectChoice(CComboBox combo, std::span<const Choice> choices, DWORD dwValue) {
    auto it = std::ranges::find(choices, dwValue, &Choice::dwValue);
    combo.Select(it == choices.end() ? 0 : it - choices.begin());
}

DWORD GetChoice(CComboBox combo, std::span<const Choice> choices) {
    size_t nIndex = combo.GetSelection();
    return nIndex < choices.size() ? choices[nIndex].dwValue : 0;
}

// An entry's index serves as the action's type.
void AddActionTypes(CComboBox combo) {
    int x = combo.Add(L"None");
    VERIFY(x == SC_ACTION_NONE);
    x = combo.Add(L"Restart");
    VERIFY(x == SC_ACTION_RESTART);
    x = combo.Add(L"Reboot");
    VERIFY(x == SC_ACTION_REBOOT);
    x = combo.Add(L"Run Cmd");
    VERIFY(x == SC_ACTION_RUN_COMMAND);
}

void FillGroupList(CComboBox combo) {
    combo.Clear();
    combo.Add(NO_GROUP);

    CAutoRegKey hkey;
    RegistryValue list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, GROUP_ORDER_KEY, 0, KEY_QUERY_VALUE, hkey.Receive()) == NO_ERROR &&
        QueryRegistryValue(hkey, L"List", list) == NO_ERROR)
        for (const std::wstring& strGroup : SplitMultiString(list.data))
            combo.Add(strGroup.c_str());
}

// A group that the machine's list lacks is offered for as long as its service is shown.
void ShowGroup(CComboBox combo, PCWSTR pszGroup) {
    FillGroupList(combo);
    if (!NullIfEmpty(pszGroup))
        pszGroup = NO_GROUP;
    int nIndex = combo.Find(pszGroup);
    combo.Select(nIndex == CB_ERR ? combo.Add(pszGroup) : nIndex);
}

void ShowText(HWND hwnd, int nID, PCWSTR pszText) {
    SetControlText(hwnd, nID, pszText ? pszText : L"");
}

void ShowConfig(HWND hwnd, QUERY_SERVICE_CONFIGW& config) {
    ShowText(hwnd, IDC_DISPLAY_NAME, config.lpDisplayName);
    ShowText(hwnd, IDC_PATHNAME, config.lpBinaryPathName);
    SelectChoice({hwnd, IDC_SERVICE_TYPE}, SERVICE_TYPES,
                 config.dwServiceType & ~SERVICE_INTERACTIVE_PROCESS);
    CheckDlgButton(hwnd, IDC_INTERACTIVE, (config.dwServiceType & SERVICE_INTERACTIVE_PROCESS) != 0);
    SelectChoice({hwnd, IDC_START_TYPE}, START_TYPES, config.dwStartType);
    CComboBox(hwnd, IDC_ERROR_CONTROL).Select(config.dwErrorControl);
    ShowGroup({hwnd, IDC_GROUP}, config.lpLoadOrderGroup);

    if (config.lpDependencies)
        SwapSeparators(config.lpDependencies, L'\0', L',');
    ShowText(hwnd, IDC_DEPENDENCIES, config.lpDependencies);
    ShowText(hwnd, IDC_ACCOUNT, config.lpServiceStartName);
}

void ShowActions(HWND hwnd, std::span<const SC_ACTION> actions) {
    for (size_t n = 0; auto [nTypeID, nDelayID] : ACTION_ROWS) {
        bool fPresent = n < actions.size();
        CComboBox(hwnd, nTypeID).Select(fPresent ? actions[n].Type : SC_ACTION_NONE);
        SetControlText(hwnd, nDelayID, fPresent ? FormatText(L"%u", actions[n].Delay) : L"");
        n++;
    }
}

std::optional<std::vector<SC_ACTION>> ShowRecovery(HWND hwnd, const SERVICE_FAILURE_ACTIONSW* psfa) {
    if (!psfa) {
        ShowActions(hwnd, {});
        return std::nullopt;
    }
    SetDlgItemInt(hwnd, IDC_RESET_PERIOD, psfa->dwResetPeriod, FALSE);
    ShowText(hwnd, IDC_REBOOT_MESSAGE, psfa->lpRebootMsg);
    ShowText(hwnd, IDC_RUN_COMMAND, psfa->lpCommand);

    std::vector actions(psfa->lpsaActions, psfa->lpsaActions + psfa->cActions);
    ShowActions(hwnd, actions);
    return actions;
}

}  // namespace

void FillChoiceLists(HWND hwnd) {
    AddChoices({hwnd, IDC_SERVICE_TYPE}, SERVICE_TYPES);
    AddChoices({hwnd, IDC_START_TYPE}, START_TYPES);
    AddChoices({hwnd, IDC_ERROR_CONTROL}, ERROR_CONTROLS);
    for (const auto& row : ACTION_ROWS)
        AddActionTypes({hwnd, row.nTypeID});
    FillGroupList({hwnd, IDC_GROUP});
}

ShownService FillFields(HWND hwnd, CServiceCtrl& service) {
    ShownService shown;
    if (QUERY_SERVICE_CONFIGW* pConfig = service.QueryConfig()) {
        shown.dwServiceType = pConfig->dwServiceType;
        ShowConfig(hwnd, *pConfig);
    }
    ShowText(hwnd, IDC_DESCRIPTION, service.QueryDescription());
    ShowText(hwnd, IDC_PASSWORD, L"");
    shown.actions = ShowRecovery(hwnd, service.QueryFailureActions());
    shown.form = ReadFields(hwnd);
    return shown;
}

ServiceForm ReadFields(HWND hwnd) {
    ServiceForm form{
        .strDisplayName = GetControlText(hwnd, IDC_DISPLAY_NAME),
        .strDescription = GetControlText(hwnd, IDC_DESCRIPTION),
        .strPath = GetControlText(hwnd, IDC_PATHNAME),
        .dwServiceType = GetChoice({hwnd, IDC_SERVICE_TYPE}, SERVICE_TYPES),
        .fInteractive = IsChecked(hwnd, IDC_INTERACTIVE),
        .dwStartType = GetChoice({hwnd, IDC_START_TYPE}, START_TYPES),
        .dwErrorControl = GetChoice({hwnd, IDC_ERROR_CONTROL}, ERROR_CONTROLS),
        .strGroup = GetControlText(hwnd, IDC_GROUP),
        .strDependencies = GetControlText(hwnd, IDC_DEPENDENCIES),
        .strAccount = GetControlText(hwnd, IDC_ACCOUNT),
        .strPassword = GetControlText(hwnd, IDC_PASSWORD),
        .dwResetPeriod = GetControlNumber(hwnd, IDC_RESET_PERIOD),
        .strRebootMsg = GetControlText(hwnd, IDC_REBOOT_MESSAGE),
        .strCommand = GetControlText(hwnd, IDC_RUN_COMMAND),
        .actionRows = {},
    };
    if (_wcsicmp(form.strGroup.c_str(), NO_GROUP) == 0)
        form.strGroup.clear();
    for (size_t n = 0; auto [nTypeID, nDelayID] : ACTION_ROWS)
        form.actionRows[n++] = {CComboBox(hwnd, nTypeID).GetSelection(), GetControlNumber(hwnd, nDelayID)};
    return form;
}
