// Halvestre: lists the message table of a program or a library.
#include <algorithm>

#include "classlib/text.h"
#include "classlib/uilayout.h"
#include "halvestre/messagetable.h"
#include "halvestre/resource.h"

namespace {

constexpr int LISTING_BYTES = 128 * 1024 * 1024;
// The field lays out a text as it takes it, at about a second a million characters. A few blocks that share
// one run of entries make a listing of millions of lines out of a small module.
constexpr int MAX_SHOWN_CHARS = 1024 * 1024;
constexpr int EXCERPT_CHARS = 64 * 1024;

constexpr FilePrompt MODULE_PROMPT{
    .pszTitle = L"Select a file containing a message resource",
    .pszFilter = L"Executables\0*.exe\0DLL Files\0*.dll\0All Files\0*.*\0",
    .pszDefaultExtension = L"DLL",
};

CUILayout g_layout;

// Shows the start of the listing, and why no more.
void ShowExcerpt(HWND hwnd, const CPrintBuf& listing, const std::wstring& strWhy) {
    int cchShown = std::min(listing.GetLength(), EXCERPT_CHARS);
    SetControlText(hwnd, IDC_LISTING,
                   FormatText(L"%s: these are its first %d characters.\r\n\r\n", strWhy.c_str(), cchShown) +
                       std::wstring(listing.GetText(), cchShown));
}

void DumpMessageTable(PCWSTR pszPath, HWND hwnd) {
    CPrintBuf listing(LISTING_BYTES);
    try {
        ListModuleMessages(pszPath, listing);
    } catch (const CFailure&) {
        // The user has seen the report.
        return ShowExcerpt(hwnd, listing, L"The listing outgrew its buffer");
    }
    if (listing.GetLength() > MAX_SHOWN_CHARS)
        return ShowExcerpt(
            hwnd, listing,
            FormatText(L"The listing has %d characters, too many to show", listing.GetLength()));
    SetDlgItemTextW(hwnd, IDC_LISTING, listing.GetText());
}

void OnBrowse(HWND hwnd) {
    if (std::optional<std::wstring> strPath = PickFile(hwnd, MODULE_PROMPT)) {
        SetControlText(hwnd, IDC_PATH, *strPath);
        DumpMessageTable(strPath->c_str(), hwnd);
    }
}

BOOL ListerDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_HALVESTRE);
    g_layout.Initialize(hwnd);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT, IDC_PATH);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_LISTING);
    return TRUE;
}

void ListerDlg_OnCommand(HWND hwnd, int nID) {
    if (nID == IDC_BROWSE)
        OnBrowse(hwnd);
    else if (nID == IDCANCEL)
        EndDialog(hwnd, nID);
}

DialogResult ListerDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return ListerDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        ListerDlg_OnCommand(hwnd, LOWORD(wParam));
        return 0;
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<ListerDlg_Proc>(IDD_HALVESTRE);
    return 0;
}
