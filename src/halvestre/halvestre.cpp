// Halvestre: lists the message table of a program or a library.
#include "classlib/fieldpieces.h"
#include "classlib/text.h"
#include "classlib/uilayout.h"
#include "halvestre/fieldtext.h"
#include "halvestre/messagetable.h"
#include "halvestre/resource.h"

#include <memory>

namespace {

constexpr int LISTING_BYTES = 128 * 1024 * 1024;

constexpr FilePrompt MODULE_PROMPT{
    .pszTitle = L"Select a file containing a message resource",
    .pszFilter = L"Executables\0*.exe\0DLL Files\0*.dll\0All Files\0*.*\0",
    .pszDefaultExtension = L"DLL",
};

CUILayout g_layout;

// A listing goes into its field a piece at a time, on a timer: its message comes only when no input, posted
// message or paint is waiting, so the user is answered between any two pieces. The field lays out each line
// as it comes, and appending costs no more than the piece, whereas the whole text at once can hold the dialog
// for seconds.
constexpr UINT_PTR FEED_TIMER = 1;

struct ListingFeed {
    std::unique_ptr<CPrintBuf> pListing;
    std::wstring_view rest;  // of the listing, still to go in
    size_t cchInField = 0;
};

ListingFeed g_feed;

void StopFeed(HWND hwnd) {
    KillTimer(hwnd, FEED_TIMER);
    g_feed = {};
}

void FeedPiece(HWND hwnd) {
    size_t cchPiece = NextFieldPiece(g_feed.rest, g_feed.cchInField);
    AppendToField(GetDlgItem(hwnd, IDC_LISTING), g_feed.cchInField,
                  std::wstring(g_feed.rest.substr(0, cchPiece)));
    g_feed.cchInField += cchPiece;
    g_feed.rest.remove_prefix(cchPiece);
    if (g_feed.rest.empty())
        StopFeed(hwnd);
}

// What the field cannot take at all is cut, and the listing says so above its first line.
void ShowListing(HWND hwnd, std::unique_ptr<CPrintBuf> pListing, bool fWhole) {
    std::wstring_view text(pListing->GetText(), pListing->GetLength());
    size_t cchShown = ShowableLength(text);
    std::wstring strNote;
    if (!fWhole || cchShown < text.size()) {
        std::wstring strWhy = fWhole
                                  ? FormatText(L"The listing of %d characters is too long to lay out at once",
                                               pListing->GetLength())
                                  : L"The listing outgrew its buffer";
        strNote =
            FormatText(L"%s: these are its first %d characters.\r\n\r\n", strWhy.c_str(), int(cchShown));
    }
    SetControlText(hwnd, IDC_LISTING, strNote);
    g_feed = {std::move(pListing), text.substr(0, cchShown), strNote.size()};
    // A short listing is whole before the dialog answers again.
    FeedPiece(hwnd);
    if (!g_feed.rest.empty())
        VERIFY(SetTimer(hwnd, FEED_TIMER, USER_TIMER_MINIMUM, nullptr) == FEED_TIMER);
}

void DumpMessageTable(PCWSTR pszPath, HWND hwnd) {
    StopFeed(hwnd);
    auto pListing = std::make_unique<CPrintBuf>(LISTING_BYTES);
    bool fWhole;
    try {
        fWhole = ListModuleMessages(pszPath, *pListing);
    } catch (const CFailure&) {
        // The module would not hand over its table, as the user has seen: nothing was listed.
        return SetControlText(hwnd, IDC_LISTING, L"");
    }
    ShowListing(hwnd, std::move(pListing), fWhole);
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
    // No limit: the listing is the program's, not the user's typing.
    SendDlgItemMessageW(hwnd, IDC_LISTING, EM_SETLIMITTEXT, 0, 0);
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
    case WM_TIMER:
        if (wParam == FEED_TIMER)
            FeedPiece(hwnd);
        return 0;
    case WM_DESTROY:
        StopFeed(hwnd);
        return NOT_HANDLED;
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<ListerDlg_Proc>(IDD_HALVESTRE);
    return 0;
}
