#include "zembrook/servicestatus.h"

namespace {

// Each answers 0 when there is no such state.

DWORD PendingStateOf(DWORD dwTargetState) {
    switch (dwTargetState) {
    case SERVICE_STOPPED:
        return SERVICE_STOP_PENDING;
    case SERVICE_PAUSED:
        return SERVICE_PAUSE_PENDING;
    case SERVICE_RUNNING:
        return SERVICE_START_PENDING;
    }
    return 0;
}

DWORD FinalStateOf(DWORD dwPendingState) {
    switch (dwPendingState) {
    case SERVICE_STOP_PENDING:
        return SERVICE_STOPPED;
    case SERVICE_PAUSE_PENDING:
        return SERVICE_PAUSED;
    case SERVICE_START_PENDING:
    case SERVICE_CONTINUE_PENDING:
        return SERVICE_RUNNING;
    }
    return 0;
}

}  // namespace

BOOL CServiceStatus::Initialize(PCWSTR pszServiceName, LPHANDLER_FUNCTION_EX pfnHandler, PVOID pvContext,
                                BOOL fOwnProcess, BOOL fInteractive) {
    if (!m_fDebug) {
        m_hss = RegisterServiceCtrlHandlerExW(pszServiceName, pfnHandler, pvContext);
        VERIFY(m_hss != NULL);
    }

    static_cast<SERVICE_STATUS&>(*this) = {};
    dwServiceType = fOwnProcess ? SERVICE_WIN32_OWN_PROCESS : SERVICE_WIN32_SHARE_PROCESS;
    if (fInteractive)
        dwServiceType |= SERVICE_INTERACTIVE_PROCESS;
    dwCurrentState = SERVICE_START_PENDING;
    dwWaitHint = 2000;
    return TRUE;
}

void CServiceStatus::AcceptControls(DWORD dwFlags, BOOL fAccept) {
    dwControlsAccepted = fAccept ? dwControlsAccepted | dwFlags : dwControlsAccepted & ~dwFlags;
}

BOOL CServiceStatus::ReportStatus() {
    BOOL fOk = m_fDebug || SetServiceStatus(m_hss, this);
    VERIFY(fOk);
    return fOk;
}

BOOL CServiceStatus::BeginTransition(DWORD dwTargetState, DWORD dwNewWaitHint) {
    DWORD dwPendingState = PendingStateOf(dwTargetState);
    VERIFY(dwPendingState != 0);

    // Whether this starts or continues is known only once the previous transition has ended.
    m_evtTransition.Wait();
    if (dwTargetState == SERVICE_RUNNING && dwCurrentState == SERVICE_PAUSED)
        dwPendingState = SERVICE_CONTINUE_PENDING;

    dwCurrentState = dwPendingState;
    return dwNewWaitHint ? ReportProgress(dwNewWaitHint, 1) : ReportFinalState();
}

BOOL CServiceStatus::ReportProgress(DWORD dwNewWaitHint, DWORD dwNewCheckPoint) {
    dwCheckPoint = dwNewCheckPoint ? dwNewCheckPoint : dwCheckPoint + 1;
    dwWaitHint = dwNewWaitHint;
    return ReportStatus();
}

BOOL CServiceStatus::ReportFinalState() {
    dwCheckPoint = dwWaitHint = 0;
    DWORD dwFinalState = FinalStateOf(dwCurrentState);
    if (dwFinalState == 0)
        return FALSE;

    dwCurrentState = dwFinalState;
    dwWin32ExitCode = dwFinalState == SERVICE_STOPPED ? m_dwExitCode : NO_ERROR;
    BOOL fOk = ReportStatus();
    m_evtTransition.Signal();
    return fOk;
}
