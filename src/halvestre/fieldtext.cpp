#include "halvestre/fieldtext.h"

#include "classlib/fieldpieces.h"

namespace {

// A line that would take more than half a second is cut.
constexpr uint64_t LINE_BUDGET = 500'000 * CLineCost::MICROSECOND;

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
