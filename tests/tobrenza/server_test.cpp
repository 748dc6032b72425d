#include <algorithm>
#include <list>
#include <random>

#include "tests/support/test.h"
#include "tests/tobrenza/robotclient.h"
#include "tobrenza/pipeserver.h"

namespace {

const std::wstring TOBRENZA = ProductPath(L"Tobrenza.exe");
const std::wstring START_LIST = L"+Maro +Kell +Benrow +Dalvin +Orrel +Hasko +Pember +Strom +Vacek";

void SendMutatedFrames(std::mt19937& random, int nConnections) {
    const Frame SEEDS[] = {
        CreateTextMessage(MT_ADD_ROBOT, 0, L"F"),
        SetSecurityMessage(L"F", DACL_SECURITY_INFORMATION, L"O:BAG:BUD:(A;;GA;;;WD)(D;;0x1;;;BU)"),
        CreateTextMessage(MT_GET_SECURITY, ALL_SECURITY_PARTS, L"F"),
        CreateTextMessage(MT_LOCK_ROBOT, ROBOT_LOCK, L"F"),
        CreateTextMessage(MT_QUERY_LOCK_STATE, 0, L"F"),
        CreateRenameMessage(L"F", L"G"),
        CreateTextMessage(MT_REMOVE_ROBOT, 0, L"F"),
        CreateMessage(MT_LIST_ROBOTS),
    };
    while (nConnections--) {
        CRobotClient client;
        for (Frame frame : SEEDS) {
            // Counted from the end, where a descriptor lies.
            for (int nChanges = random() % 3; nChanges--;)
                frame[frame.size() - 1 - random() % std::min<size_t>(frame.size(), 100)] =
                    random() >> random() % 32;
            bool fCut = random() % 16 == 0;
            frame.resize(fCut ? 1 + random() % frame.size() : frame.size());
            client.WriteFrame(frame);
            if (fCut)
                break;
        }
    }
}

// Many frames in few writes, none of which the service takes for longer than the client waits.
void WriteRepeated(CRobotClient& client, const Frame& frame, size_t nTimes) {
    constexpr size_t BATCH = 256;
    for (size_t nLeft = nTimes; nLeft;) {
        Frame batch;
        for (size_t n = std::min(BATCH, nLeft); n--; nLeft--)
            batch.insert(batch.end(), frame.begin(), frame.end());
        client.WriteFrame(batch);
    }
}

// How many answers of this size may wait for a client, the last request's included.
size_t AnswersFitting(const Frame& answer) {
    return CPipeServer::MAX_BACKLOG_BYTES / CPipeServer::WriteCost(answer.size());
}

// Of what CRobotClient::Heard returns.
size_t CountFrames(const std::wstring& strHeard) {
    return strHeard.empty() ? 0 : std::ranges::count(strHeard, L' ') + 1;
}

}  // namespace

SYSTEM_TEST("the service lives its whole life, and forgets its robots when it stops") {
    CProgram usage(TOBRENZA);
    MessageBoxText box = usage.AnswerBox();
    CHECK(box.strCaption == ROBOT_SERVICE);
    CHECK(box.strText ==
          L"Larkspire: Tobrenza Sample\n\nUsage: Tobrenza.exe [/install] [/remove] [/debug][/service]\n"
          L"   /install\t\tInstalls the service in the SCM's database.\n"
          L"   /remove\t\tRemoves the service from the SCM's database.\n"
          L"   /debug\t\tRuns the service as a normal process.\n"
          L"   /service\t\tRuns the process as a service (should only be set in the SCM's database).");
    CHECK(usage.WaitForExit() == 0);

    CTestService service = StartRobotService(TOBRENZA);
    CHECK(service.Description() == L"Sample Tobrenza from Larkspire Book");
    CHECK(service.Status().dwControlsAccepted == SERVICE_ACCEPT_STOP);
    service.Control(SERVICE_CONTROL_INTERROGATE, SERVICE_RUNNING);
    {
        CRobotClient client, listener, silent;
        CHECK(listener.Ask(CreateMessage(MT_LIST_ROBOTS)) == START_LIST);
        CHECK(client.Ask(MT_ADD_ROBOT, L"maro") == L"+maro");
        CHECK(client.Ask(CreateRenameMessage(L"maro", L"Kell")) == L"-maro +Kell");
        CHECK(client.Ask(MT_TEXT, L"no request") == L"");
        CHECK(listener.Heard() == L"+maro -maro +Kell");

        // Of two robots with one name, the one nearer the head is meant.
        CHECK(client.Ask(MT_REMOVE_ROBOT, L"Kell") == L"-Kell");
        CHECK(client.Ask(CreateMessage(MT_LIST_ROBOTS)) ==
              L"+Maro +Benrow +Dalvin +Orrel +Hasko +Pember +Strom +Vacek +Kell");
        CHECK(silent.Heard() == L"");

        service.Stop();
        CHECK(client.Next() == L"closed");
        CHECK(service.Status().dwWin32ExitCode == NO_ERROR);
    }
    service.Start();
    CHECK(CRobotClient().Ask(CreateMessage(MT_LIST_ROBOTS)) == START_LIST);
}

SYSTEM_TEST("a start without a pipe fails with an exit code") {
    CAutoFile hTaken(
        CreateNamedPipeW(GetRobotPipePath().c_str(), PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr));
    InstallServiceProgram(TOBRENZA);
    CTestService service(ROBOT_SERVICE);
    StartServiceW(service.Handle(), 0, nullptr);
    service.WaitForState(SERVICE_STOPPED);
    CHECK(service.Status().dwWin32ExitCode == ERROR_PIPE_BUSY);
}

SYSTEM_TEST("a hundred clients are served at once, and a hundred more after them") {
    CProgram service(TOBRENZA, L"/debug");
    for (PCWSTR pszRobot : {L"First", L"Second"}) {
        std::list<CRobotClient> clients(100);
        CHECK(!CRobotConnection().Open(L""));
        CHECK(GetLastError() == ERROR_PIPE_BUSY);

        for (CRobotClient& client : clients)
            client.Heard();
        clients.front().WriteFrame(CreateTextMessage(MT_ADD_ROBOT, 0, pszRobot));
        for (CRobotClient& client : clients)
            CHECK(client.Next() == L"+"s + pszRobot);
    }
}

SYSTEM_TEST("frames may be split anywhere, but neither be too large nor pile up without end") {
    CProgram service(TOBRENZA, L"/debug");
    CRobotClient client;
    const Frame query = CreateTextMessage(MT_QUERY_LOCK_STATE, 0, L"Maro");
    for (auto itSplit = query.begin() + 1; itSplit != query.end(); ++itSplit) {
        client.WriteFrame({query.begin(), itSplit});
        client.WriteFrame({itSplit, query.end()});
        CHECK(client.Next() == L"Robot Unlocked");
    }

    CHECK(client.Ask(CreateMessage(MT_REMOVE_ROBOT, 0, Frame(MAX_BODY_BYTES))) == L"status 2");
    client.WriteFrame(CreateMessage(MT_REMOVE_ROBOT, 0, Frame(MAX_BODY_BYTES + 1)));
    CHECK(client.Next() == L"closed");

    constexpr size_t LISTINGS_ALLOWED = CPipeServer::MAX_BACKLOG_BYTES / (9 * 524);
    CRobotClient slow, deaf;
    for (int n = 0; n < 100; n++)
        slow.WriteFrame(CreateMessage(MT_LIST_ROBOTS));
    for (size_t n = 0; n < LISTINGS_ALLOWED + 10; n++)
        deaf.WriteFrame(CreateMessage(MT_LIST_ROBOTS));
    CHECK(deaf.Next() == L"closed");
    CHECK(slow.Heard().size() == 100 * (START_LIST.size() + 1) - 1);

    // Small answers count at what their writes cost, so that many of them are bounded as a few large ones,
    // and only a listing may wait beyond the bound. A write returns once the service has read it, after it
    // has handled all but the last request.
    const Frame unknown = CreateMessage(MT_REMOVE_ROBOT);
    const size_t nFitting = AnswersFitting(unknown);
    CRobotClient mute;
    WriteRepeated(mute, unknown, nFitting - 1);
    CHECK(mute.Heard().size() == (nFitting - 1) * (std::size(L"status 2")) - 1);
    WriteRepeated(mute, unknown, nFitting + 2);
    CHECK(mute.Next() == L"closed");
    CHECK(slow.Ask(unknown) == L"status 2");
}

SYSTEM_TEST("mutated frames and abrupt closes leave the service as it was") {
    CTestService service = StartRobotService();
    CRobotClient client(L"Alice");
    const DWORD dwProcessId = service.Status().dwProcessId;

    // The first account lookup opens handles that the system keeps.
    client.Ask(MT_ADD_ROBOT, L"R");
    client.Ask(MT_LOCK_ROBOT, L"R", ROBOT_LOCK);
    client.Ask(MT_QUERY_LOCK_STATE, L"R");
    const int nHandles = CountHandles(dwProcessId);

    {
        CRunAs user(L"Mallory");
        std::mt19937 random(7);
        SendMutatedFrames(random, 300);
    }

    CHECK(Eventually([&] { return CountHandles(dwProcessId) <= nHandles; }));
    CHECK(client.Ask(MT_QUERY_LOCK_STATE, L"R") == L"Robot Locked by Alice");
    service.Stop();
    CHECK(service.Status().dwWin32ExitCode == NO_ERROR);
}

SYSTEM_TEST("what waits for a client is bounded, however long the list grows, and a listing goes whole") {
    constexpr int FITTING = CPipeServer::MAX_BACKLOG_BYTES /
                            CPipeServer::WriteCost(sizeof(RobotMessage) + sizeof(RobotNameField));
    constexpr int ADDS = FITTING + 100;

    CProgram service(TOBRENZA, L"/debug");
    CRobotClient adder, patient, late;
    patient.Heard();
    std::list<CRobotClient> deaf(2);
    for (CRobotClient& client : deaf)
        client.WriteFrame(CreateMessage(MT_LIST_ROBOTS));

    // Each add lengthens the list, and a listing of it, by as much as it leaves waiting. The adder takes its
    // broadcasts a batch at a time.
    Frame batch;
    for (int n = 1, nFirst = 1; n <= ADDS; n++) {
        Frame add = CreateTextMessage(MT_ADD_ROBOT, 0, FormatText(L"R%d", n));
        batch.insert(batch.end(), add.begin(), add.end());
        if (n % 100 && n != FITTING && n != ADDS)
            continue;
        adder.WriteFrame(std::exchange(batch, {}));
        for (; nFirst <= n; nFirst++)
            REQUIRE(adder.Next() == FormatText(L"+R%d", nFirst));
        if (n == FITTING)
            CHECK(CountFrames(patient.Heard()) == FITTING);
    }
    adder.Heard();
    for (CRobotClient& client : deaf)
        CHECK(client.Next() == L"closed");
    CHECK(CountFrames(patient.Heard()) == ADDS - FITTING);

    // A listing that was asked for goes whole, longer than the bound though it is, and the frames after it.
    late.WriteFrame(CreateMessage(MT_LIST_ROBOTS));
    adder.Ask(MT_ADD_ROBOT, L"Last");
    CHECK(CountFrames(late.Heard()) == CountFrames(START_LIST) + ADDS + 1);

    // But beyond one listing, answers wait only up to the bound: those to other requests, and a second
    // listing, which is now longer than the bound. The third request is read once the second is handled.
    const Frame unknown = CreateMessage(MT_REMOVE_ROBOT);
    CRobotClient asker, lister;
    WriteRepeated(asker, unknown, AnswersFitting(unknown) + 2);
    CHECK(asker.Next() == L"closed");
    WriteRepeated(lister, CreateMessage(MT_LIST_ROBOTS), 3);
    CHECK(lister.Next() == L"closed");
}
