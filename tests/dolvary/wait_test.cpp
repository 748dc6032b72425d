#include "dolvary/servicewait.h"
#include "tests/support/test.h"

namespace {

struct Step {
    DWORD dwState, dwCheckPoint, dwWaitHint;
};

struct Outcome {
    bool fReached;
    std::vector<DWORD> sleeps;
};

// Waits for "running" on a clock that wraps during the second sleep. The query fails after the last step.
Outcome WaitThrough(std::vector<Step> steps, DWORD dwTimeout) {
    Outcome outcome;
    DWORD dwTicks = MAXDWORD - 1500;
    size_t nNext = 0;
    auto query = [&](SERVICE_STATUS* pss) {
        if (nNext == steps.size())
            return FALSE;
        const Step& step = steps[nNext++];
        *pss = {0, step.dwState, 0, 0, 0, step.dwCheckPoint, step.dwWaitHint};
        return TRUE;
    };
    auto sleep = [&](DWORD dwMilliseconds) {
        outcome.sleeps.push_back(dwMilliseconds);
        dwTicks += dwMilliseconds;
    };
    SERVICE_STATUS ss;
    outcome.fReached = PollForState(query, SERVICE_RUNNING, ss, dwTimeout, {[&] { return dwTicks; }, sleep});
    return outcome;
}

constexpr Step PENDING{SERVICE_START_PENDING, 5, 0}, RUNNING{SERVICE_RUNNING, 0, 0};

}  // namespace

TEST_CASE("the time-out comes neither early nor late when the tick count wraps") {
    CHECK(WaitThrough({PENDING, PENDING, PENDING, RUNNING}, 5000).fReached);

    Outcome outcome = WaitThrough(std::vector(9, PENDING), 1200);
    CHECK(GetLastError() == ERROR_TIMEOUT);
    CHECK(!outcome.fReached);
    CHECK(outcome.sleeps.size() == 2);
}

TEST_CASE("the wait sleeps a tenth of the hint, within limits") {
    Outcome outcome = WaitThrough(
        {PENDING, {SERVICE_START_PENDING, 6, 35'000}, {SERVICE_START_PENDING, 6, MAXDWORD}, RUNNING},
        INFINITE);
    CHECK(outcome.fReached);
    CHECK(outcome.sleeps == std::vector<DWORD>{1000, 3500, 10'000});
}

TEST_CASE("the wait gives up on a failed query, and on a checkpoint that falls within one state") {
    CHECK(!WaitThrough({PENDING}, INFINITE).fReached);
    CHECK(!WaitThrough({PENDING, {SERVICE_START_PENDING, 4, 0}, RUNNING}, INFINITE).fReached);
    CHECK(WaitThrough({PENDING, {SERVICE_CONTINUE_PENDING, 4, 0}, RUNNING}, INFINITE).fReached);
}
