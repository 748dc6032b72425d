#include "classlib/fieldpieces.h"

#include <string>

namespace {

// In microseconds, a little above the dearest shapes measured on x64 under Wine: a character costs up to 18
// (a line of letters whose direction changes at each, or of embedding marks), a line up to 50 more (a line
// of one Hebrew letter). Plain text costs a fiftieth of that, and only goes in more pieces.
constexpr size_t CHAR_COST = 18, LINE_COST = 50, PIECE_BUDGET = 100'000;

}  // namespace

void AppendToField(HWND hwndField, size_t cchAt, const std::wstring& strPiece) {
    DWORD dwStart = 0, dwEnd = 0;
    SendMessageW(hwndField, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
    LRESULT nFirstLine = SendMessageW(hwndField, EM_GETFIRSTVISIBLELINE, 0, 0);
    int nColumn = GetScrollPos(hwndField, SB_HORZ);

    // The field scrolls to the end of what it is given, and then back to where the user was.
    SendMessageW(hwndField, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwndField, EM_SETSEL, cchAt, cchAt);
    SendMessageW(hwndField, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(strPiece.c_str()));
    SendMessageW(hwndField, EM_SETSEL, dwStart, dwEnd);
    SendMessageW(hwndField, EM_LINESCROLL, 0,
                 nFirstLine - SendMessageW(hwndField, EM_GETFIRSTVISIBLELINE, 0, 0));
    if (GetScrollPos(hwndField, SB_HORZ) != nColumn)
        SendMessageW(hwndField, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, nColumn), 0);
    SendMessageW(hwndField, WM_SETREDRAW, TRUE, 0);
    // At once, so that the field never shows a piece that it no longer holds where it was, nor a scroll box
    // where it no longer is.
    RedrawWindow(hwndField, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

size_t NextFieldPiece(std::wstring_view text) {
    size_t nCost = 0, cchLines = 0;
    for (size_t n = 0; n < text.size(); n++) {
        nCost += CHAR_COST;
        if (text[n] == L'\n') {
            nCost += LINE_COST;
            cchLines = n + 1;
        }
        if (nCost > PIECE_BUDGET && cchLines > 0)
            return cchLines;
    }
    return text.size();
}

bool SetFieldText(HWND hwndField, std::wstring_view text, const std::function<bool()>& goOn) {
    // What a user may type is limited, and the pieces go in as typing does.
    if (static_cast<size_t>(SendMessageW(hwndField, EM_GETLIMITTEXT, 0, 0)) < text.size())
        SendMessageW(hwndField, EM_SETLIMITTEXT, text.size(), 0);
    size_t cchPiece = NextFieldPiece(text);
    SetWindowTextW(hwndField, std::wstring(text.substr(0, cchPiece)).c_str());
    for (text.remove_prefix(cchPiece); !text.empty(); text.remove_prefix(cchPiece)) {
        if (!goOn())
            return false;
        cchPiece = NextFieldPiece(text);
        AppendToField(hwndField, GetWindowTextLengthW(hwndField), std::wstring(text.substr(0, cchPiece)));
    }
    return true;
}
