#include "dolvary/servicewait.h"

#include <algorithm>

BOOL PollForState(const std::function<BOOL(SERVICE_STATUS*)>& queryStatus, DWORD dwDesiredState,
                  SERVICE_STATUS& ss, DWORD dwTimeout, const PollClock& clock) {
    constexpr DWORD SHORTEST_SLEEP_MS = 1000, LONGEST_SLEEP_MS = 10'000;

    DWORD dwStart = clock.getTicks();
    for (SERVICE_STATUS ssLast{}; queryStatus(&ss); ssLast = ss) {
        if (ss.dwCurrentState == dwDesiredState)
            return TRUE;

        // Unlike a deadline, the difference stays right when the tick count wraps.
        if (dwTimeout != INFINITE && clock.getTicks() - dwStart > dwTimeout) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
        if (ss.dwCurrentState == ssLast.dwCurrentState && ss.dwCheckPoint < ssLast.dwCheckPoint)
            return FALSE;
        clock.sleep(std::clamp(ss.dwWaitHint / 10, SHORTEST_SLEEP_MS, LONGEST_SLEEP_MS));
    }
    return FALSE;
}
