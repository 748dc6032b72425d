// Tobrenza: a service that keeps robots, each with a security descriptor of its own, and lets the clients of
// its pipe command them as far as their rights go. Ten workers and the service's thread share one port.
#include "tobrenza/pipeserver.h"
#include "zembrook/servicecommand.h"

namespace {

constexpr WCHAR SERVICE_NAME[] = L"Larkspire Tobrenza";
constexpr WCHAR USAGE[] =
    L"Larkspire: Tobrenza Sample\n"
    L"\n"
    L"Usage: Tobrenza.exe [/install] [/remove] [/debug][/service]\n"
    L"   /install\t\tInstalls the service in the SCM's database.\n"
    L"   /remove\t\tRemoves the service from the SCM's database.\n"
    L"   /debug\t\tRuns the service as a normal process.\n"
    L"   /service\t\tRuns the process as a service (should only be set in the SCM's database).";

constexpr int WORKER_COUNT = 10;

constexpr DWORD START_HINT_MS = 10'000;
constexpr DWORD STOP_HINT_MS = 2000;
constexpr DWORD STOP_POOL_HINT_MS = 20'000;
constexpr DWORD CLEAN_UP_HINT_MS = 40'000;

enum ControlCode : DWORD {
    CONTROL_STOP = 1,  // from the control handler; whoever takes it dismisses the others
    CONTROL_EXIT = 2,
};

CServiceStatus g_status;

struct ServerContext {
    CAutoHandle hIOCP{CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0)};
    RobotList robots;
    CPipeServer server{hIOCP, robots};
    CCriticalSection csStartGate;  // keeps the workers from serving before the service has said that it runs
    CAutoHandle ahWorkers[WORKER_COUNT];
};

void PostControl(HANDLE hIOCP, ControlCode nCode) {
    PostQueuedCompletionStatus(hIOCP, nCode, COMPKEY_CONTROL, nullptr);
}

void PostStopPackets(ServerContext& context) {
    for (int n = 0; n < WORKER_COUNT; n++)
        PostControl(context.hIOCP, CONTROL_EXIT);
}

// Returns whether the thread goes on serving.
bool OnControlPacket(ServerContext& context, DWORD dwCode) {
    if (dwCode != CONTROL_STOP)
        return false;
    if (g_status.GetCurrentState() != SERVICE_STOP_PENDING)
        return true;
    g_status.ReportProgress(STOP_POOL_HINT_MS);
    PostStopPackets(context);
    return false;
}

unsigned WorkerThread(ServerContext* pContext) {
    pContext->csStartGate.Enter();
    pContext->csStartGate.Leave();
    while (OnControlPacket(*pContext, pContext->server.ServeUntilControl())) {
    }
    return 0;
}

DWORD HandleControl(DWORD dwControl, HANDLE hIOCP) {
    switch (dwControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        g_status.BeginTransition(SERVICE_STOPPED, STOP_HINT_MS);
        PostControl(hIOCP, CONTROL_STOP);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        g_status.ReportStatus();
        return NO_ERROR;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}

DWORD WINAPI HandlerEx(DWORD dwControl, DWORD, PVOID, PVOID pvContext) {
    return AtSystemEdge([=] { return HandleControl(dwControl, pvContext); });
}

// Returns a Win32 error code.
DWORD Start(ServerContext& context) {
    if (context.hIOCP.IsInvalid())
        return ERROR_NO_SYSTEM_RESOURCES;
    CreateStartRobots(context.robots);

    CAutoLock gate(context.csStartGate);
    for (CAutoHandle& hWorker : context.ahWorkers) {
        hWorker = StartThread<WorkerThread>(&context);
        if (hWorker.IsInvalid())
            return ERROR_SERVICE_NO_THREAD;
    }
    if (DWORD dwErr = context.server.Open())
        return dwErr;

    // Any earlier, a stop could begin before the start has ended.
    g_status.AcceptControls(SERVICE_ACCEPT_STOP);
    g_status.ReportFinalState();
    return NO_ERROR;
}

void CleanUp(ServerContext& context) {
    g_status.ReportProgress(CLEAN_UP_HINT_MS);
    for (const CAutoHandle& hWorker : context.ahWorkers) {
        if (hWorker.IsValid())
            WaitForSingleObject(hWorker, INFINITE);
    }
    context.server.Close();
}

void Serve() {
    ServerContext context;
    g_status.Initialize(SERVICE_NAME, HandlerEx, context.hIOCP, TRUE, FALSE);
    g_status.ReportProgress(START_HINT_MS);

    if (DWORD dwErr = Start(context)) {
        g_status.SetExitCode(dwErr);
        g_status.BeginTransition(SERVICE_STOPPED, STOP_HINT_MS);
        PostStopPackets(context);
    } else {
        WorkerThread(&context);
    }
    CleanUp(context);
}

void WINAPI ServiceMain(DWORD, PWSTR*) {
    AtSystemEdge([] {
        Serve();
        g_status.ReportFinalState();
    });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunServiceCommandLine({.pszName = SERVICE_NAME,
                                  .pszDescription = L"Sample Tobrenza from Larkspire Book",
                                  .pszUsage = USAGE,
                                  .dwInstallAccess = SERVICE_ALL_ACCESS,
                                  .pfnServiceMain = ServiceMain,
                                  .status = g_status});
}
