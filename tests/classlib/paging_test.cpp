#include "classlib/paging.h"
#include "tests/support/test.h"

namespace {

// What a system answers to one call: the position it moves on to, and the error.
struct Answer {
    DWORD dwNext;
    DWORD dwErr;
};

}  // namespace

TEST_CASE("a long list is asked for until it ends, or until a position comes back") {
    struct Case {
        std::wstring strWhat;
        std::vector<Answer> answers;
        std::vector<DWORD> asked;
        DWORD dwErr;
    };
    constexpr DWORD MORE = ERROR_MORE_DATA;
    const Case CASES[] = {
        {L"ends", {{3, MORE}, {7, MORE}, {0, NO_ERROR}}, {0, 3, 7}, NO_ERROR},
        {L"fails", {{3, MORE}, {3, ERROR_ACCESS_DENIED}}, {0, 3}, ERROR_ACCESS_DENIED},
        // A position is a cookie, not a count: a lower one that is new goes on.
        {L"goes down to a new position", {{9, MORE}, {4, MORE}, {0, NO_ERROR}}, {0, 9, 4}, NO_ERROR},
        {L"stays", {{3, MORE}, {3, MORE}}, {0, 3}, MORE},
        {L"goes back to the start", {{3, MORE}, {7, MORE}, {0, MORE}}, {0, 3, 7}, MORE},
        {L"goes back to the middle", {{3, MORE}, {7, MORE}, {12, MORE}, {7, MORE}}, {0, 3, 7, 12}, MORE},
    };
    for (const Case& c : CASES) {
        CAPTURE(c.strWhat);
        std::vector<DWORD> asked;
        DWORD dwErr = AskForAllParts<DWORD>([&](DWORD& dwPosition) {
            asked.push_back(dwPosition);
            if (asked.size() > c.answers.size())
                return DWORD(ERROR_CANCELLED);
            const Answer& answer = c.answers[asked.size() - 1];
            dwPosition = answer.dwNext;
            return answer.dwErr;
        });
        CHECK(asked == c.asked);
        CHECK(dwErr == c.dwErr);
    }
}
