#include "classlib/fieldpieces.h"

namespace {

constexpr uint64_t PLAIN_COST = 128, TAB_COST = 384, OTHER_COST = 12'800, LINE_COST = 7'680;
// (n + 1)^2 - n^2 = 2n + 1: 2 ns times the square of the line's other characters, and as much a character
// back to the last Latin letter.
constexpr uint64_t SQUARE_FACTOR = 1, LOOK_BACK_FACTOR = 1;
// Each append copies and walks what the field already holds: about 3 ns a character.
constexpr uint64_t HELD_COST_PER_MILLION = 1'536'000;
constexpr uint64_t PIECE_BUDGET = 100'000 * CLineCost::MICROSECOND;

bool IsPlain(WCHAR ch) {
    return (ch >= L' ' && ch < 0x250) || ch == L'\r' || ch == L'\n';
}

// Characters above U+00BF that are no Latin letter are priced as others, whose square covers this.
bool LooksBackForLetter(WCHAR ch) {
    return (ch >= L'0' && ch <= L'9') || ch == L'#' || ch == L'$' || ch == L'%' || (ch >= 0xA0 && ch < 0xC0);
}

bool IsLatinLetter(WCHAR ch) {
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= 0xC0 && ch < 0x250);
}

}  // namespace

uint64_t CLineCost::Add(WCHAR ch) {
    uint64_t nCost;
    m_cSinceLetter = IsLatinLetter(ch) ? 0 : m_cSinceLetter + 1;
    if (LooksBackForLetter(ch))
        nCost = PLAIN_COST + m_cSinceLetter * LOOK_BACK_FACTOR;
    else if (IsPlain(ch))
        nCost = PLAIN_COST;
    else if (ch == L'\t')
        nCost = TAB_COST;
    else
        nCost = OTHER_COST + (2 * m_cOther++ + 1) * SQUARE_FACTOR;
    m_nCost += nCost;
    return nCost;
}

uint64_t CLineCost::End() {
    *this = {};
    return LINE_COST;
}

bool EndsLine(std::wstring_view text, size_t n) {
    return text[n] == L'\n' || (text[n] == L'\r' && (n + 1 == text.size() || text[n + 1] != L'\n'));
}

size_t NextFieldPiece(std::wstring_view rest, size_t cchInField) {
    CLineCost line;
    uint64_t nCost = cchInField * HELD_COST_PER_MILLION / 1'000'000;
    size_t cchLines = 0;
    for (size_t n = 0; n < rest.size(); n++) {
        nCost += line.Add(rest[n]);
        if (EndsLine(rest, n)) {
            nCost += line.End();
            cchLines = n + 1;
        }
        if (nCost > PIECE_BUDGET && cchLines > 0)
            return cchLines;
    }
    return rest.size();
}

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

bool SetFieldText(HWND hwndField, std::wstring_view text, const std::function<bool()>& goOn) {
    // What a user may type is limited, and the pieces go in as typing does.
    if (static_cast<size_t>(SendMessageW(hwndField, EM_GETLIMITTEXT, 0, 0)) < text.size())
        SendMessageW(hwndField, EM_SETLIMITTEXT, text.size(), 0);
    size_t cchPiece = NextFieldPiece(text, 0);
    SetWindowTextW(hwndField, std::wstring(text.substr(0, cchPiece)).c_str());
    for (size_t cchInField = cchPiece; cchInField < text.size(); cchInField += cchPiece) {
        if (!goOn())
            return false;
        cchPiece = NextFieldPiece(text.substr(cchInField), cchInField);
        AppendToField(hwndField, cchInField, std::wstring(text.substr(cchInField, cchPiece)));
    }
    return true;
}
