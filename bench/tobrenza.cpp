#include <list>

#include "bench/figure.h"
#include "classlib/common.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/wait.h"
#include "tobrenza/protocol.h"

namespace {

constexpr WCHAR BARE_PIPE[] = L"\\\\.\\pipe\\BareRobots";
constexpr int REQUESTS = 1000;

// The least that a server with this framing can do: it sends each frame of its one client back.
[[noreturn]] void ServeBare() {
    CAutoFile hPipe(
        CreateNamedPipeW(BARE_PIPE, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, 0, 1, 0, 0, 0, nullptr));
    CAutoHandle hIOCP(CreateIoCompletionPort(hPipe, nullptr, 0, 0));
    OVERLAPPED oRead{}, oWrite{};
    auto waitForRead = [&] {
        DWORD cb;
        ULONG_PTR nKey;
        for (OVERLAPPED* po = nullptr; po != &oRead;)
            GetQueuedCompletionStatus(hIOCP, &cb, &nKey, &po, INFINITE);
    };
    if (IsUnderWay(ConnectNamedPipe(hPipe, &oRead)))
        waitForRead();

    struct {
        RobotMessage header;
        RobotNameField body;
    } received, reply;
    for (;;) {
        ReadFile(hPipe, &received.header, sizeof received.header, nullptr, &oRead);
        waitForRead();
        ReadFile(hPipe, received.body, received.header.cbData, nullptr, &oRead);
        waitForRead();
        reply = received;
        WriteFile(hPipe, &reply, sizeof reply.header + reply.header.cbData, nullptr, &oWrite);
    }
}

using Clients = std::list<CAutoFile>;

Clients Connect(PCWSTR pszPipe, int nClients) {
    Clients clients(nClients);
    for (CAutoFile& hPipe : clients) {
        WaitUntil(L"the server listens", [&] {
            hPipe = CreateFileW(pszPipe, ROBOT_PIPE_CLIENT_ACCESS, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            return hPipe.IsValid();
        });
    }
    return clients;
}

// Every client has a request under way before the first reads its answer.
double SecondsForRequests(const Clients& clients) {
    const Frame request = CreateTextMessage(MT_ROBOT_ACTION, ROBOT_ACTION_GATHER, L"Maro");
    return SecondsFor([&] {
        DWORD cb;
        for (size_t n = 0; n < REQUESTS; n += clients.size()) {
            for (const CAutoFile& hPipe : clients)
                Ensure(WriteFile(hPipe, request.data(), request.size(), &cb, nullptr), L"ask");
            for (const CAutoFile& hPipe : clients) {
                RobotMessage header;
                RobotNameField body;
                Ensure(ReadFile(hPipe, &header, sizeof header, &cb, nullptr) && header.dwType != MT_STATUS &&
                           ReadFile(hPipe, body, header.cbData, &cb, nullptr),
                       L"read the answer");
            }
        }
    });
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1)
        ServeBare();

    CProgram bare(BuildPath(L"bin/bench_tobrenza.exe"), L"serve");
    CProgram service(ProductPath(L"Tobrenza.exe"), L"/debug");
    const Clients bareClient = Connect(BARE_PIPE, 1);
    auto withClients = [](int nClients) {
        return [=] { return SecondsForRequests(Connect(GetRobotPipePath().c_str(), nClients)); };
    };
    ReportAtLeast("tobrenza: checked requests a second, service / bare echo server",
                  MedianRatio([&] { return SecondsForRequests(bareClient); }, withClients(1)), 0.75);
    ReportAtLeast("tobrenza: requests a second, 100 clients / one client",
                  MedianRatio(withClients(1), withClients(100)), 1);
}
