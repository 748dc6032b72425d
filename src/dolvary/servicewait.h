// Waiting for a service to reach a state, by asking for its status as often as its wait hint suggests.
#pragma once

#include <windows.h>

#include <functional>

struct PollClock {
    std::function<DWORD()> getTicks = GetTickCount;
    std::function<void(DWORD)> sleep = Sleep;
};

// Fails when the query does, when the checkpoint goes backwards within one state, and with ERROR_TIMEOUT.
// The last status read is left in ss.
BOOL PollForState(const std::function<BOOL(SERVICE_STATUS*)>& queryStatus, DWORD dwDesiredState,
                  SERVICE_STATUS& ss, DWORD dwTimeout, const PollClock& clock = {});
