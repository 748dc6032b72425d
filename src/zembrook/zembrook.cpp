// Zembrook: a service that tells the time to whoever opens its pipe. One thread does all the work; control
// requests and clients both reach it through one completion port.
#include "classlib/edge.h"
#include "classlib/iocp.h"
#include "zembrook/servicecommand.h"
#include "zembrook/timepipe.h"

namespace {

constexpr WCHAR SERVICE_NAME[] = L"Larkspire Time";
constexpr WCHAR USAGE[] =
    L"Larkspire: Time Service Sample\n"
    L"\n"
    L"Usage: Zembrook.exe [/install] [/remove] [/debug] [/service]\n"
    L"   /install\t\tInstalls the service in the SCM's database.\n"
    L"   /remove\t\tRemoves the service from the SCM's database.\n"
    L"   /debug\t\tRuns the service as a normal process for debugging.\n"
    L"   /service\t\tRuns the process as a service (should only be set in the SCM's database).";

constexpr DWORD CONTROL_USER_DEFINED = 128;
constexpr DWORD TRANSITION_HINT_MS = 2000;

enum CompletionKey : ULONG_PTR {
    CK_SERVICECONTROL,  // the packet's byte count is the control code
    CK_PIPE,
};

CServiceStatus g_status;

DWORD HandleControl(DWORD dwControl, CIOCP& iocp) {
    auto passOn = [&](DWORD dwTargetState) {
        g_status.BeginTransition(dwTargetState, TRANSITION_HINT_MS);
        iocp.PostStatus(CK_SERVICECONTROL, dwControl);
        return NO_ERROR;
    };

    switch (dwControl) {
    case SERVICE_CONTROL_STOP:
        return passOn(SERVICE_STOPPED);
    case SERVICE_CONTROL_PAUSE:
        return passOn(SERVICE_PAUSED);
    case SERVICE_CONTROL_CONTINUE:
        return passOn(SERVICE_RUNNING);
    case SERVICE_CONTROL_INTERROGATE:
        g_status.ReportStatus();
        return NO_ERROR;
    case CONTROL_USER_DEFINED:
        MessageBoxW(nullptr, L"In HandlerEx processing user-defined code.", SERVICE_NAME,
                    MB_SERVICE_NOTIFICATION);
        break;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}

DWORD WINAPI HandlerEx(DWORD dwControl, DWORD, PVOID, PVOID pvContext) {
    return AtSystemEdge([=] { return HandleControl(dwControl, *static_cast<CIOCP*>(pvContext)); });
}

void CarryOutControl(DWORD dwControl, CTimePipe& pipe) {
    pipe.Close();
    if (dwControl == SERVICE_CONTROL_CONTINUE)
        pipe.Open();
    g_status.ReportFinalState();
}

void Serve() {
    CIOCP iocp(0);
    CTimePipe pipe(iocp, CK_PIPE);
    g_status.Initialize(SERVICE_NAME, HandlerEx, &iocp, TRUE, FALSE);
    g_status.AcceptControls(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE);

    // Starting is continuing for the first time.
    CarryOutControl(SERVICE_CONTROL_CONTINUE, pipe);

    while (g_status.GetCurrentState() != SERVICE_STOPPED) {
        ULONG_PTR nKey;
        DWORD cb;
        OVERLAPPED* po;
        if (!iocp.GetStatus(&nKey, &cb, &po, pipe.GetTimeout()) && !po)
            pipe.OnTimeout();
        else if (nKey == CK_PIPE)
            pipe.OnPacket();
        else
            CarryOutControl(cb, pipe);
    }
}

void WINAPI ServiceMain(DWORD, PWSTR*) {
    AtSystemEdge(Serve);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunServiceCommandLine({.pszName = SERVICE_NAME,
                                  .pszDescription = L"Sample Time Service from Larkspire Book",
                                  .pszUsage = USAGE,
                                  .dwInstallAccess = SERVICE_CHANGE_CONFIG,
                                  .pfnServiceMain = ServiceMain,
                                  .status = g_status});
}
