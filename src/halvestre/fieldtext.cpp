#include "halvestre/fieldtext.h"

#include <windows.h>

namespace {

// The field lays out each line as a whole, so the cost goes by lines as much as by characters: a line costs
// as much as this many characters. A long line of letters that join costs with the square of its length.
constexpr size_t LINE_COST = 32;
constexpr size_t SQUARE_DIVISOR = 1024;

bool EndsLine(std::wstring_view text, size_t n) {
    return text[n] == L'\n' || (text[n] == L'\r' && (n + 1 == text.size() || text[n + 1] != L'\n'));
}

}  // namespace

size_t ShowableLength(std::wstring_view text) {
    // In 1/SQUARE_DIVISOR of a character, so that the square adds up one character at a time:
    // the n-th character of a line adds 2n + 1.
    constexpr size_t BUDGET = FIELD_LAYOUT_BUDGET * SQUARE_DIVISOR;
    size_t nCost = 0, cchLine = 0;
    for (size_t n = 0; n < text.size(); n++) {
        nCost += SQUARE_DIVISOR + 2 * cchLine + 1;
        cchLine++;
        if (EndsLine(text, n)) {
            nCost += LINE_COST * SQUARE_DIVISOR;
            cchLine = 0;
        }
        if (nCost > BUDGET)
            return n > 0 && IS_SURROGATE_PAIR(text[n - 1], text[n]) ? n - 1 : n;
    }
    return text.size();
}
