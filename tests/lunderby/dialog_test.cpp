#include <algorithm>

#include "lunderby/resource.h"
#include "tests/support/acleditor.h"
#include "tests/support/answers.h"
#include "tests/support/listview.h"
#include "tests/support/test.h"
#include "tests/tobrenza/robotclient.h"

namespace {

const std::wstring DENIED = L"Vantle-Error: Access denied!";
const std::wstring SECURITY_SET = L"VantleMessage: Robot security successfully set";

CProgram StartAs(const std::wstring& strUser, bool fPrivileged) {
    CRunAs user(strUser, fPrivileged);
    return CProgram(strUser.empty() ? ProductPath(L"Lunderby.exe") : StandinPath(L"Lunderby.exe"));
}

// With no user this is the product itself.
struct Client {
    explicit Client(const std::wstring& strUser = L"", bool fPrivileged = false)
        : program(StartAs(strUser, fPrivileged)) {}

    void Connect() const {
        dialog.Press(IDC_CONNECT);
        list.Find(L"Vacek");
    }

    void Edit(int nButton, const std::wstring& strName, UINT uKey = VK_RETURN) const {
        dialog.Press(nButton);
        auto hwndEdit = reinterpret_cast<HWND>(dialog.Send(IDC_ROBOTS, LVM_GETEDITCONTROL));
        REQUIRE(hwndEdit);
        SendMessageW(hwndEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strName.c_str()));
        SendMessageW(hwndEdit, WM_KEYDOWN, uKey, 0);

        // An add's blank item goes a message later, and must not take the next add's with it.
        WaitUntil(L"the edit has ended", [&] {
            return !dialog.Send(IDC_ROBOTS, LVM_GETEDITCONTROL) &&
                   std::ranges::count(list.Column(), L"") == 0;
        });
    }

    std::wstring Answer() const {
        MessageBoxText box = program.AnswerBox();
        return box.strCaption + L": " + box.strText;
    }

    // Windows other than the dialog: boxes and editors.
    size_t CountWindowsOver() const { return GetWindowsOf(program.Id()).size() - 1; }

    std::wstring Command(int nButton) const {
        dialog.Press(nButton);
        return Answer();
    }

    bool Shows(const Strings& names) const {
        return Eventually([&] { return list.Column() == names; });
    }

    bool IsDisconnected() const {
        return Eventually([&] { return dialog.Text(IDC_CONNECT) == L"Connect"; }) && list.Count() == 0 &&
               dialog.IsEnabled(IDC_SERVER) && !dialog.IsEnabled(IDC_ADD) && !dialog.IsEnabled(IDC_GATHER);
    }

    CProgram program;
    CWindow dialog = program.Dialog(L"Lunderby running as");
    CListView list{dialog, IDC_ROBOTS};
};

// Plays the service for one connection.
class CScriptedService {
public:
    explicit CScriptedService(const Client& client)
        : m_client(client),
          m_hPipe(CreateNamedPipeW(GetRobotPipePath().c_str(), PIPE_ACCESS_DUPLEX, 0,
                                   PIPE_UNLIMITED_INSTANCES, 1 << 20, 1 << 20, 0, nullptr)) {
        client.dialog.Press(IDC_CONNECT);
        client.dialog.WaitForText(IDC_CONNECT, L"Disconnect");
    }

    void Send(CByteView bytes) const {
        DWORD cb;
        REQUIRE(WriteFile(m_hPipe, bytes.Data(), bytes.Size(), &cb, nullptr));
    }

    void Add(PCWSTR pszName) const { Send(CreateNameMessage(MT_ROBOT_ADDED, 0, pszName)); }

    // The windows open over the dialog once the reader has come past these frames, which a robot sent after
    // them shows.
    size_t WindowsAfter(const std::vector<Frame>& frames) {
        for (const Frame& frame : frames)
            Send(frame);
        const std::wstring strMark = FormatText(L"Mark%d", ++m_nMarks);
        Add(strMark.c_str());
        WaitUntil(L"the reader has come to " + strMark, [&] {
            return m_client.CountWindowsOver() || std::ranges::count(m_client.list.Column(), strMark);
        });
        return m_client.CountWindowsOver();
    }

private:
    const Client& m_client;
    CAutoFile m_hPipe;
    int m_nMarks = 0;
};

const std::vector<Frame> UNASKED_STATUS = {CreateMessage(MT_STATUS, ROBOT_NAME_EXISTS),
                                           CreateMessage(MT_STATUS, ROBOT_NOT_FOUND),
                                           CreateMessage(MT_STATUS, ROBOT_ACCESS_DENIED)};

}  // namespace

SYSTEM_TEST("two clients see each other's changes until the service stops") {
    Client first, second;
    CHECK(first.Command(IDC_CONNECT) ==
          L"Lunderby Error: Unable to connect to the Tobrenza sample service.  \n"
          L"Check to see if the service is installed and running.");
    CHECK(first.IsDisconnected());

    CTestService service = StartRobotService(ProductPath(L"Tobrenza.exe"));
    first.Connect();
    second.Connect();
    CHECK(!second.dialog.IsEnabled(IDC_GATHER));
    second.list.Select({L"Kell"});
    second.dialog.Screenshot(L"lunderby");
    second.dialog.GrowBy(160, 90);
    second.dialog.Screenshot(L"lunderby-large");
    CHECK(second.dialog.Bounds(IDC_ROBOTS).right == first.dialog.Bounds(IDC_ROBOTS).right + 160);
    CHECK(second.dialog.Bounds(IDC_LOCK).top == first.dialog.Bounds(IDC_LOCK).top + 90);

    first.Edit(IDC_ADD, L"Never", VK_ESCAPE);
    first.Edit(IDC_ADD, L"Maro");
    CHECK(first.Answer() == L"Vantle-Error: Name exists!");
    first.Edit(IDC_ADD, L"Abel");
    second.list.Select({L"Abel"});
    second.Edit(IDC_RENAME, L"Zed");
    first.list.Find(L"Zed");
    first.list.Select({L"Maro"});
    first.dialog.Press(IDC_REMOVE);

    for (const Client* pClient : {&first, &second})
        CHECK(pClient->Shows(
            {L"Benrow", L"Dalvin", L"Hasko", L"Kell", L"Orrel", L"Pember", L"Strom", L"Vacek", L"Zed"}));
    CHECK(!first.dialog.IsEnabled(IDC_REMOVE));

    service.Stop();
    CHECK(first.IsDisconnected());
    CHECK(second.IsDisconnected());
}

SYSTEM_TEST("a user takes a robot over, edits its rights and commands it") {
    CTestService service = StartRobotService();
    Client bob(L"Bob"), carol(L"Carol", true);
    CHECK(bob.dialog.Caption() == L"Lunderby running as \"Bob\"");
    for (const Client* pClient : {&bob, &carol}) {
        pClient->Connect();
        pClient->list.Select({L"Kell"});
        CHECK(pClient->Command(IDC_EDIT_SECURITY) == DENIED);
    }
    CHECK(bob.Command(IDC_TAKE_OWNERSHIP) == DENIED);
    CHECK(carol.Command(IDC_TAKE_OWNERSHIP) == SECURITY_SET);

    ScriptAclEditor(DACL_SECURITY_INFORMATION,
                    (L"D:(A;;0x16;;;WD)(A;;0x8;;;" + SidOf(L"Carol") + L")").c_str(),
                    OWNER_SECURITY_INFORMATION);
    CHECK(carol.Command(IDC_EDIT_SECURITY) == SECURITY_SET);
    EditorRecord record = WaitForAclEditor();
    CHECK(record.szObjectName == L"Kell"s);
    CHECK(record.szDescriptor == L"O:" + SidOf(L"Carol"));
    CHECK(record.dwFlags == 0x13);
    CHECK(record.nRights == 11);
    CHECK(ListRights(record).at(record.nDefaultRight) == L"Read Security Information=20000");

    CHECK(bob.Command(IDC_GATHER) == L"VantleMessage: Gather Command Successful");
    CHECK(bob.Command(IDC_ASSEMBLE) == DENIED);
    CHECK(bob.Command(IDC_LOCK) == L"VantleMessage: Robot Locked");
    CHECK(carol.Command(IDC_QUERY_LOCK) == L"VantleMessage: Robot Locked by Bob");
    CHECK(bob.Command(IDC_UNLOCK) == L"VantleMessage: Robot Unlocked");
    CHECK(carol.Command(IDC_ASSEMBLE) == L"VantleMessage: Assemble Command Successful");
}

SYSTEM_TEST("the client takes odd frames soundly") {
    Client client;
    CScriptedService service(client);
    service.Add(L"Zed");
    client.list.Select({L"Zed"});
    for (PCWSTR pszName : {L"maro", L"Maro"}) {
        service.Add(L"Maro");
        service.Add(L"maro");
        service.Send(CreateNameMessage(MT_ROBOT_REMOVED, 0, pszName));
        service.Send(CreateNameMessage(MT_ROBOT_REMOVED, 0, pszName));
        client.dialog.Press(IDC_GATHER);
        service.Send(CreateMessage(MT_STATUS, 4));
        CHECK(client.Answer() == L"Vantle-Error: ");
        CHECK(client.list.Column() ==
              (*pszName == L'm' ? Strings{L"Maro", L"Zed"} : Strings{L"maro", L"Zed"}));
    }

    // An editor over either of these would hold the text back.
    SelfRelativeDescriptor cut = ParseDescriptor(L"O:BAG:BAD:(A;;GA;;;WD)");
    cut.pop_back();
    for (int nButton : {IDC_EDIT_SECURITY, IDC_EDIT_SECURITY, IDC_GATHER})
        client.dialog.Press(nButton);
    service.Send(CreateNameMessage(MT_ROBOT_SECURITY, 0, L"Maro", cut));
    service.Send(CreateNameMessage(MT_ROBOT_SECURITY, 0, L"Maro"));
    service.Send(CreateTextMessage(99, 0, L"unknown"));
    service.Send(CreateMessage(MT_TEXT, 0, {L"Hello", 7}));
    CHECK(client.Answer() == L"VantleMessage: Hel");

    RobotMessage tooLarge{MT_TEXT, 0, MAX_BODY_BYTES + 1};
    service.Send({&tooLarge, sizeof tooLarge});
    CHECK(client.IsDisconnected());
}

SYSTEM_TEST("a server's answers open a window only for a request still unanswered") {
    Client client;
    CScriptedService service(client);
    service.Add(L"Maro");
    client.list.Select({L"Maro"});
    CAnswerWatch watch(client.dialog.Handle());
    const SelfRelativeDescriptor sd = ParseDescriptor(L"O:BAG:BAD:(A;;GA;;;WD)");
    const std::vector<Frame> unasked = {
        CreateMessage(MT_STATUS, ROBOT_ACCESS_DENIED),
        CreateTextMessage(MT_TEXT, 0, L"Unasked"),
        CreateNameMessage(MT_ROBOT_SECURITY, ALL_SECURITY_PARTS, L"Maro", sd),
    };
    CHECK(service.WindowsAfter(unasked) == 0);

    // One answer a request, and only of a kind that the request may bring.
    client.dialog.Press(IDC_GATHER);
    CHECK(service.WindowsAfter({CreateNameMessage(MT_ROBOT_SECURITY, ALL_SECURITY_PARTS, L"Maro", sd),
                                CreateTextMessage(MT_TEXT, 0, L"Gathered")}) == 1);
    CHECK(client.Answer() == L"VantleMessage: Gathered");
    CHECK(service.WindowsAfter(unasked) == 0);

    // Answers come in the order asked, so one for a later request settles the earlier ones too.
    client.dialog.Press(IDC_REMOVE);
    client.dialog.Press(IDC_QUERY_LOCK);
    service.Send(CreateTextMessage(MT_TEXT, 0, L"Robot Unlocked"));
    CHECK(client.Answer() == L"VantleMessage: Robot Unlocked");
    CHECK(service.WindowsAfter(unasked) == 0);

    std::vector<Frame> flood;
    for (int n = 0; n < 200; n++)
        flood.insert(flood.end(), unasked.begin(), unasked.end());
    CHECK(service.WindowsAfter(flood) == 0);
    CHECK_PROMPT(watch.Worst());
    for (const Frame& frame : flood)
        service.Send(frame);
    CHECK_PROMPT(MeasureClose(client.dialog, client.program));
    CHECK(client.program.WaitForExit() == 0);
}

SYSTEM_TEST("an add, a remove or a rename is settled by the broadcast of its change") {
    Client client;
    CScriptedService service(client);
    service.Add(L"Maro");
    for (PCWSTR pszName : {L"Abel", L"Bram", L"Cato"})
        client.Edit(IDC_ADD, pszName);
    client.list.Select({L"Maro"});
    client.Edit(IDC_RENAME, L"Zed");
    client.dialog.Press(IDC_REMOVE);
    std::vector<Frame> changes;
    for (PCWSTR pszName : {L"Abel", L"Bram", L"Cato"})
        changes.push_back(CreateNameMessage(MT_ROBOT_ADDED, 0, pszName));
    // The rename's two, then the remove's: the robot is gone by then, and the service says so.
    changes.push_back(CreateNameMessage(MT_ROBOT_REMOVED, 0, L"Maro"));
    changes.push_back(CreateNameMessage(MT_ROBOT_ADDED, 0, L"Zed"));
    changes.push_back(CreateMessage(MT_STATUS, ROBOT_NOT_FOUND));
    CHECK(service.WindowsAfter(changes) == 1);
    CHECK(client.Answer() == L"Vantle-Error: Robot not found!");
    // The mark comes once the box is answered; a list read while it goes in may miss another line.
    WaitUntil(L"the mark is listed", [&] { return std::ranges::count(client.list.Column(), L"Mark1"); });
    CHECK(client.list.Column() == Strings{L"Abel", L"Bram", L"Cato", L"Mark1", L"Zed"});
    // A box left open would hold the reader from here on.
    REQUIRE(service.WindowsAfter(UNASKED_STATUS) == 0);

    // Another client's change of another name settles nothing of this one's.
    client.list.Select({L"Zed"});
    client.dialog.Press(IDC_REMOVE);
    client.Edit(IDC_ADD, L"Abel");
    CHECK(service.WindowsAfter({CreateNameMessage(MT_ROBOT_REMOVED, 0, L"Cato"),
                                CreateNameMessage(MT_ROBOT_ADDED, 0, L"Dara"),
                                CreateNameMessage(MT_ROBOT_REMOVED, 0, L"Zed")}) == 0);
    service.Send(CreateMessage(MT_STATUS, ROBOT_NAME_EXISTS));
    CHECK(client.Answer() == L"Vantle-Error: Name exists!");
    CHECK(service.WindowsAfter(UNASKED_STATUS) == 0);
}

SYSTEM_TEST("disconnecting and closing work whatever the reader is doing") {
    Client client;
    for (int nRound = 0; nRound < 5; nRound++) {
        CScriptedService service(client);
        for (int n = 0; n < 300; n++)
            service.Add(L"Busy");
        client.dialog.Press(IDC_CONNECT);
        REQUIRE(client.IsDisconnected());
    }

    CScriptedService service(client);
    service.Add(L"Maro");
    client.list.Select({L"Maro"});
    client.dialog.Press(IDC_GATHER);
    service.Send(CreateTextMessage(MT_TEXT, 0, L"Left open"));
    WaitUntil(L"the reader shows the text", [&] { return client.program.ShowsBox(); });
    PostMessageW(client.dialog.Handle(), WM_CLOSE, 0, 0);
    CHECK(client.program.WaitForExit() == 0);
}

SYSTEM_TEST("a service that takes no frame holds the dialog up for seconds only") {
    Client client;
    CAutoFile hDeaf(CreateNamedPipeW(GetRobotPipePath().c_str(), PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr));
    CAnswerWatch watch(client.dialog.Handle());
    client.dialog.BeginPress(IDC_CONNECT);
    REQUIRE((ConnectNamedPipe(hDeaf, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED));

    // The frame that the connection sends first is never read, and the dialog waits for it five seconds.
    CHECK(client.IsDisconnected());
    CHECK(watch.LongestSilence() > 4500);
    CHECK(watch.LongestSilence() < 7000);
    CHECK_PROMPT(MeasureClose(client.dialog, client.program));
    CHECK(client.program.WaitForExit() == 0);
}
