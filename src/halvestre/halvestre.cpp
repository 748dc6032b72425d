// Halvestre: lists the message table of a program or a library.
#include "classlib/text.h"
#include "classlib/uilayout.h"
#include "halvestre/fieldtext.h"
#include "halvestre/messagetable.h"
#include "halvestre/resource.h"

namespace {

constexpr int LISTING_BYTES = 128 * 1024 * 1024;

constexpr FilePrompt MODULE_PROMPT{
    .pszTitle = L"Select a file containing a message resource",
    .pszFilter = L"Executables\0*.exe\0DLL Files\0*.dll\0All Files\0*.*\0",
    .pszDefaultExtension = L"DLL",
};

CUILayout g_layout;

// A few blocks that share one run of entries make a listing of millions of lines out of a small module, and
// the field would lay out each of them before it answered again. So it gets what it lays out soon, and why no
// more.
void ShowListing(HWND hwnd, const CPrintBuf& listing, bool fWhole) {
    std::wstring_view text(listing.GetText(), listing.GetLength());
    size_t cchShown = ShowableLength(text);
    if (fWhole && cchShown == text.size())
        return SetControlText(hwnd, IDC_LISTING, listing.GetText());

    std::wstring strWhy = fWhole ? FormatText(L"The listing of %d characters is too long to lay out at once",
                                              listing.GetLength())
                                 : L"The listing outgrew its buffer";
    SetControlText(
        hwnd, IDC_LISTING,
        FormatText(L"%s: these are its first %d characters.\r\n\r\n", strWhy.c_str(), int(cchShown)) +
            std::wstring(text.substr(0, cchShown)));
}

void DumpMessageTable(PCWSTR pszPath, HWND hwnd) {
    CPrintBuf listing(LISTING_BYTES);
    bool fWhole;
    try {
        fWhole = ListModuleMessages(pszPath, listing);
    } catch (const CFailure&) {
        // The module would not hand over its table, as the user has seen: nothing was listed.
        return SetControlText(hwnd, IDC_LISTING, L"");
    }
    ShowListing(hwnd, listing, fWhole);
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
