#include "halvestre/fieldtext.h"

#include <windows.h>

#include <cstdint>

namespace {

// Costs in 1/512 of a microsecond of layout, as measured on x64, each a little above the dearest shape seen
// of its kind. Plain Latin text costs a quarter of a microsecond a character; any other character up to
// 22 (a lone surrogate or a letter whose direction differs from its neighbours', in short lines); a line 15.
// A run of letters that join costs with the square of its length, so a line pays for the square of its other
// characters. A digit, and a sign that a number may carry such as $ or %, costs 2 ns for every character
// back to the last Latin letter of its line, which the field looks for: a line of numbers without a letter,
// such as the ids of entries with no text, costs with the square of its length too.
constexpr uint64_t PLAIN_COST = 128, TAB_COST = 384, OTHER_COST = 12'800, LINE_COST = 7'680;
// Each append copies and walks what the field already holds: about 3 ns a character.
constexpr uint64_t HELD_COST_PER_MILLION = 1'536'000;

constexpr uint64_t MICROSECONDS = 512;
// A piece lays out in about a tenth of a second; a line that would take more than half a second is cut.
constexpr uint64_t PIECE_BUDGET = 100'000 * MICROSECONDS, LINE_BUDGET = 500'000 * MICROSECONDS;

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

bool EndsLine(std::wstring_view text, size_t n) {
    return text[n] == L'\n' || (text[n] == L'\r' && (n + 1 == text.size() || text[n + 1] != L'\n'));
}

// The cost of the line so far, a character at a time.
class CLineCost {
public:
    uint64_t Add(WCHAR ch) {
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

    uint64_t End() {
        m_nCost = 0;
        m_cOther = 0;
        m_cSinceLetter = 0;
        return LINE_COST;
    }

    uint64_t Cost() const { return m_nCost; }

private:
    // (n + 1)^2 - n^2 = 2n + 1: 2 ns times the square of the line's other characters.
    static constexpr uint64_t SQUARE_FACTOR = 1;
    static constexpr uint64_t LOOK_BACK_FACTOR = 1;

    uint64_t m_nCost = 0;
    uint64_t m_cOther = 0;
    uint64_t m_cSinceLetter = 0;
};

}  // namespace

size_t ShowableLength(std::wstring_view text) {
    CLineCost line;
    for (size_t n = 0; n < text.size() && n < FIELD_MAX_CHARS; n++) {
        line.Add(text[n]);
        if (line.Cost() > LINE_BUDGET)
            return n > 0 && IS_SURROGATE_PAIR(text[n - 1], text[n]) ? n - 1 : n;
        if (EndsLine(text, n))
            line.End();
    }
    if (text.size() > FIELD_MAX_CHARS)
        return IS_SURROGATE_PAIR(text[FIELD_MAX_CHARS - 1], text[FIELD_MAX_CHARS]) ? FIELD_MAX_CHARS - 1
                                                                                   : FIELD_MAX_CHARS;
    return text.size();
}

size_t NextPieceLength(std::wstring_view rest, size_t cchInField) {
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
