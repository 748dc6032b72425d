#include "tests/support/test.h"
#include "zembrook/servicestatus.h"

namespace {

struct CStartedStatus : CServiceStatus {
    CStartedStatus() {
        SetDebugMode();
        Initialize(L"Test", nullptr, nullptr, TRUE, FALSE);
        ReportFinalState();
    }

    bool Is(DWORD dwState, DWORD dwExpectedCheckPoint, DWORD dwExpectedHint) const {
        return dwCurrentState == dwState && dwCheckPoint == dwExpectedCheckPoint &&
               dwWaitHint == dwExpectedHint;
    }
};

}  // namespace

TEST_CASE("each target state is reached through its pending state") {
    CStartedStatus status;
    CHECK_FALSE(status.ReportFinalState());

    const std::pair<DWORD, DWORD> STEPS[] = {{SERVICE_PAUSED, SERVICE_PAUSE_PENDING},
                                             {SERVICE_RUNNING, SERVICE_CONTINUE_PENDING},
                                             {SERVICE_RUNNING, SERVICE_START_PENDING},
                                             {SERVICE_STOPPED, SERVICE_STOP_PENDING}};
    for (auto [dwTarget, dwPending] : STEPS) {
        status.BeginTransition(dwTarget, 2000);
        CHECK(status.Is(dwPending, 1, 2000));
        status.ReportProgress(500);
        CHECK(status.Is(dwPending, 2, 500));
        status.ReportFinalState();
        CHECK(status.Is(dwTarget, 0, 0));
    }

    status.BeginTransition(SERVICE_PAUSED, 0);
    CHECK(status.Is(SERVICE_PAUSED, 0, 0));
    CHECK(CatchFailure([&] {
              status.BeginTransition(SERVICE_STOP_PENDING, 1);
          }).ends_with(L"dwPendingState != 0"));
}

TEST_CASE("a second transition waits for the first") {
    CStartedStatus status;
    status.BeginTransition(SERVICE_PAUSED, 2000);
    CBackground handler([&] { status.BeginTransition(SERVICE_RUNNING, 3000); });
    CHECK_FALSE(Eventually([&] { return handler.IsDone(); }, 200));

    status.ReportFinalState();
    handler.Join();
    CHECK(status.Is(SERVICE_CONTINUE_PENDING, 1, 3000));
}
