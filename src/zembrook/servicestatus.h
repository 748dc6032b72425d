// What a service tells the service control manager about itself.
//
// The control handler begins a transition and the service's own thread ends it with ReportFinalState.
// A second transition waits for the first to end.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/common.h"

// An auto-reset event, because the thread that takes it is not the one that gives it back.
class CTransitionEvent {
public:
    explicit CTransitionEvent(BOOL fSignaled, PCWSTR pszName = nullptr)
        : m_hEvent(CreateEventW(nullptr, FALSE, fSignaled, pszName)) {}

    DWORD Wait(DWORD dwMilliseconds = INFINITE, BOOL fAlertable = FALSE) {
        return WaitForSingleObjectEx(m_hEvent, dwMilliseconds, fAlertable);
    }

    void Signal() { SetEvent(m_hEvent); }

private:
    CAutoHandle m_hEvent;
};

class CServiceStatus : public SERVICE_STATUS {
public:
    CServiceStatus() : SERVICE_STATUS{} {}

    // The service runs as a plain process: no handler is registered and nothing is reported.
    void SetDebugMode() { m_fDebug = TRUE; }

    // Registers the handler and enters SERVICE_START_PENDING, without reporting it.
    BOOL Initialize(PCWSTR pszServiceName, LPHANDLER_FUNCTION_EX pfnHandler, PVOID pvContext,
                    BOOL fOwnProcess, BOOL fInteractive);

    // The next report carries the change.
    void AcceptControls(DWORD dwFlags, BOOL fAccept = TRUE);

    // Why the service stops, if it failed. Only the report of SERVICE_STOPPED carries it.
    void SetExitCode(DWORD dwErr) { m_dwExitCode = dwErr; }

    DWORD GetCurrentState() const { return dwCurrentState; }

    BOOL ReportStatus();

    // Reports the pending state that leads to the target; with a wait hint of 0, the target itself.
    BOOL BeginTransition(DWORD dwTargetState, DWORD dwNewWaitHint);

    // A check point of 0 stands for the next one.
    BOOL ReportProgress(DWORD dwNewWaitHint, DWORD dwNewCheckPoint = 0);

    // FALSE when no transition is pending.
    BOOL ReportFinalState();

private:
    BOOL m_fDebug = FALSE;
    SERVICE_STATUS_HANDLE m_hss = nullptr;
    CTransitionEvent m_evtTransition{TRUE};
    DWORD m_dwExitCode = NO_ERROR;
};
