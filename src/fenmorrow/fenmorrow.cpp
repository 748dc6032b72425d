// Fenmorrow: searches the registry of this or another machine for a text.
#include <windows.h>

#include <windowsx.h>

#include "classlib/fieldpieces.h"
#include "classlib/uilayout.h"
#include "fenmorrow/regsearch.h"
#include "fenmorrow/resource.h"

namespace {

constexpr size_t MAX_MACHINE_CHARS = 99;
constexpr size_t MAX_TEXT_CHARS = 999;
constexpr int INPUT_CONTROLS[] = {IDC_MACHINE,   IDC_ROOT_KEY,    IDC_SUBKEY,     IDC_STRING,
                                  IDC_KEY_NAMES, IDC_VALUE_NAMES, IDC_VALUE_DATA, IDC_CASE_SENSITIVE};

const struct {
    PCWSTR pszName;
    HKEY hkey;
} ROOT_KEYS[] = {
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

CUILayout g_layout;
bool g_fSearching;

CRegistrySearch& GetSearch() {
    static CRegistrySearch search;
    return search;
}

void SearchDlg_EnableControls(HWND hwnd, BOOL fEnable) {
    // The buttons change first, so that the focus leaving the inputs for a search finds "Stop search".
    ShowControl(hwnd, fEnable ? IDC_START : IDC_STOP, true);
    ShowControl(hwnd, fEnable ? IDC_STOP : IDC_START, false);
    for (int nID : INPUT_CONTROLS)
        EnableControl(hwnd, nID, fEnable);
}

BOOL SearchAsEntered(HWND hwnd, CRegistrySearch& search) {
    std::wstring strString = GetControlText(hwnd, IDC_STRING, MAX_TEXT_CHARS);
    std::wstring strMachine = GetControlText(hwnd, IDC_MACHINE, MAX_MACHINE_CHARS);
    std::wstring strSubkey = GetControlText(hwnd, IDC_SUBKEY, MAX_TEXT_CHARS);
    HWND hwndRoots = GetDlgItem(hwnd, IDC_ROOT_KEY);
    auto hkeyRoot = reinterpret_cast<HKEY>(ComboBox_GetItemData(hwndRoots, ComboBox_GetCurSel(hwndRoots)));

    return search.Search(strMachine.empty() ? nullptr : strMachine.c_str(), hkeyRoot, strSubkey.c_str(),
                         strString.c_str(), IsChecked(hwnd, IDC_KEY_NAMES), IsChecked(hwnd, IDC_VALUE_NAMES),
                         IsChecked(hwnd, IDC_VALUE_DATA), IsChecked(hwnd, IDC_CASE_SENSITIVE));
}

std::wstring DescribeOutcome(const CRegistrySearch& search) {
    std::wstring strResults = search.GetResults();
    if (search.IsCutShort())
        return strResults + L"Results cut short: there is no room for more";
    return strResults.empty() ? L"No entries found" : strResults;
}

// The results go in a piece at a time, and Stop and closing are taken in between, as during the search.
void ShowOutcome(HWND hwnd, CRegistrySearch& search) {
    auto goOn = [&] {
        search.PumpMessages();
        return !search.IsCancelled();
    };
    if (search.IsCancelled() || !SetFieldText(GetDlgItem(hwnd, IDC_RESULTS), DescribeOutcome(search), goOn))
        SetControlText(hwnd, IDC_RESULTS, L"Scan Canceled");
}

void OnStart(HWND hwnd) {
    // The hidden button is still the default one, so Enter gets here during a search.
    if (std::exchange(g_fSearching, true))
        return;
    SetControlText(hwnd, IDC_RESULTS, L"Scanning Registry...");
    SearchDlg_EnableControls(hwnd, FALSE);

    CRegistrySearch& search = GetSearch();
    if (!SearchAsEntered(hwnd, search) && !search.IsCancelled() && !search.IsCutShort())
        ModuleMessageBox("Couldn't access the registry");

    ShowOutcome(hwnd, search);
    SearchDlg_EnableControls(hwnd, TRUE);
    g_fSearching = false;
}

BOOL SearchDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_FENMORROW);

    HWND hwndRoots = GetDlgItem(hwnd, IDC_ROOT_KEY);
    for (auto [pszName, hkey] : ROOT_KEYS)
        ComboBox_SetItemData(hwndRoots, ComboBox_AddString(hwndRoots, pszName), hkey);
    ComboBox_SetCurSel(hwndRoots, 0);

    g_layout.Initialize(hwnd);
    g_layout.AnchorControls(ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT, FALSE, IDC_MACHINE, IDC_ROOT_KEY, IDC_SUBKEY,
                            IDC_STRING);
    g_layout.AnchorControls(ANCHOR_TOP_RIGHT, ANCHOR_TOP_RIGHT, FALSE, IDC_KEY_NAMES, IDC_VALUE_NAMES,
                            IDC_VALUE_DATA, IDC_CASE_SENSITIVE, IDC_START, IDC_STOP);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_RESULTS);

    for (int nID : {IDC_KEY_NAMES, IDC_VALUE_NAMES, IDC_VALUE_DATA})
        CheckDlgButton(hwnd, nID, BST_CHECKED);
    return TRUE;
}

void SearchDlg_OnCommand(HWND hwnd, int nID) {
    switch (nID) {
    case IDCANCEL:
        // A search runs in a handler below this one, and the dialog ends only once that has returned.
        GetSearch().Cancel();
        EndDialog(hwnd, nID);
        break;
    case IDC_START:
        OnStart(hwnd);
        break;
    case IDC_STOP:
        GetSearch().Cancel();
        break;
    }
}

DialogResult SearchDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return SearchDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        SearchDlg_OnCommand(hwnd, LOWORD(wParam));
        return 0;
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<SearchDlg_Proc>(IDD_FENMORROW);
    return 0;
}
