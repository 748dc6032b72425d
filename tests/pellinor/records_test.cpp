// Pellinor against a client in this process, which decides how the bytes reach the wire.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <set>

#include "pellinor/sockettransport.h"
#include "pellinor/tlschannel.h"
#include "tests/pellinor/barechat.h"
#include "tests/pellinor/fixtures.h"
#include "tests/pellinor/slowpeer.h"
#include "tests/pellinor/tlspeer.h"
#include "tests/support/answers.h"

namespace {

// Receives byte by byte, and can hold back what it is given to send.
class CAwkwardTransport : public CTransport {
public:
    BOOL Create(PCWSTR pszHost) override { return m_socket.Create(pszHost); }
    BOOL Connect() override { return m_socket.Connect(); }
    void Close() override { m_socket.Close(); }
    // Overwrites the size the caller asked for with 1 and passes that same variable on, so a
    // record comes in over as many calls as it has bytes.
    BOOL Recv(BYTE* pb, DWORD* pcb) override { return m_socket.Recv(pb, &(*pcb = 1)); }

    // While fHold is set this reports success with the caller's count untouched, so the channel
    // takes its record as sent although it still lies in held.
    BOOL Send(const BYTE* pb, DWORD* pcb) override {
        held.insert(held.end(), pb, pb + *pcb);
        return fHold || Release(held.size());
    }

    // Sends from the front of held and drops as many bytes as cb says after the call, so what is
    // left keeps its order. The caller must not ask for more than held contains.
    BOOL Release(DWORD cb) {
        BOOL fOk = m_socket.Send(held.data(), &cb);
        held.erase(held.begin(), held.begin() + cb);
        return fOk;
    }

    bool fHold = false;
    std::vector<BYTE> held;

private:
    CSocketTransport m_socket;
};

struct Client : BareChat {
    explicit Client(const std::wstring& strTarget = SERVER_NAME)
        : Client(std::make_unique<CAwkwardTransport>(), strTarget) {}
    // Connects at once, so a server must already be listening. The handshake is left to the
    // caller, which lets a test send raw bytes in its place.
    explicit Client(std::unique_ptr<CTransport> pTransport, const std::wstring& strTarget = SERVER_NAME) {
        m_fServer = false;
        m_szTargetName = strTarget;
        m_pTransport = std::move(pTransport);
        REQUIRE((m_pTransport->Create(L"127.0.0.1") && m_pTransport->Connect()));
    }

    bool EstablishSecureConnection() override {
        return channel.AcquireAnonymousCredentials() && channel.ClientHandshakeAuth();
    }
    bool SendLine(std::span<const BYTE> line) override { return channel.SendEncryptedMessage(line); }
    std::optional<std::wstring> ReceiveLine() override { return channel.ReceiveEncryptedMessage(); }

    // The cast is not checked: this, and SendRaw with it, is meant for a client built without a
    // transport of its own, not for one given a CNarrowTransport.
    CAwkwardTransport& Wire() { return static_cast<CAwkwardTransport&>(*m_pTransport); }
    // Sends the characters without a terminator: "one" makes six bytes.
    void Say(const std::wstring& str) {
        REQUIRE(SendLine({reinterpret_cast<const BYTE*>(str.data()), str.size() * sizeof(WCHAR)}));
    }

    // Goes past the channel, so the bytes reach the server unencrypted. Anything still held is
    // thrown away.
    void SendRaw(std::string_view bytes) {
        Wire().held.assign(bytes.begin(), bytes.end());
        REQUIRE(Wire().Release(bytes.size()));
    }

    CTlsChannel channel{this};
};

// A server of the test's own, which connects once a client calls.
struct Server : BareChat {
    // A null host makes the transport listen, so the port is open as soon as this object exists
    // and a dialog may call.
    explicit Server(std::unique_ptr<CTransport> pTransport) {
        m_pTransport = std::move(pTransport);
        REQUIRE(m_pTransport->Create(nullptr));
    }

    // Connect blocks until a client calls, and the handshake needs that client's answers, so this
    // must not run on the thread that is to make the call.
    bool EstablishSecureConnection() override {
        return m_pTransport->Connect() &&
               channel.AcquireCertificateCredentials(SERVER_NAME, false, SECPKG_CRED_INBOUND) &&
               channel.ServerHandshakeAuth();
    }

    CTlsChannel channel{this};
};

const std::wstring SEND_TIMED_OUT = L"ERROR: API = send.\nERROR CODE = 10060.\n";

// The transport's limit for a send that the peer does not take.
constexpr DWORD SEND_LIMIT_MS = 10'000;

// Says long lines to a peer that reads none, until one is not taken and its box opens. Returns the
// milliseconds from that line's Send to its box.
DWORD SayUntilStuck(CChatter& server) {
    CLongLines user(server.program, server.dialog);
    for (;;) {
        SaidLine said = user.Say();
        // A line that is neither taken nor answered by a box has outlasted the wait, and that
        // fails the test instead of looping on.
        REQUIRE((said.fTaken || !said.strBox.empty()));
        if (!said.fTaken)
            return said.dwMs;
    }
}

std::set<DWORD> ThreadsOf(DWORD dwProcessId) {
    // The snapshot holds the threads of the whole system, whatever process id is passed, hence the
    // comparison with the owner in the loop.
    CAutoFile hSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    Ensure(hSnapshot.IsValid(), L"list the threads");
    std::set<DWORD> threads;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL fMore = Thread32First(hSnapshot, &entry); fMore; fMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID == dwProcessId)
            threads.insert(entry.th32ThreadID);
    }
    return threads;
}

// The threads that a process has started since it had those given, open for a wait.
std::vector<CAutoHandle> OpenThreadsSince(DWORD dwProcessId, const std::set<DWORD>& before) {
    std::vector<CAutoHandle> threads;
    for (DWORD dwId : ThreadsOf(dwProcessId)) {
        if (!before.contains(dwId))
            threads.emplace_back(OpenThread(SYNCHRONIZE, FALSE, dwId));
    }
    return threads;
}

}  // namespace

SYSTEM_TEST("records arrive whole however they are cut, and a changed one ends the chat") {
    InstallCertificates();
    CChatter server;
    server.Listen();
    Client client;
    REQUIRE(client.EstablishSecureConnection());

    // 8192 characters are 16,384 bytes, the most plain text that one TLS record may carry.
    const std::wstring strLongest(8192, L'x');
    client.Wire().fHold = true;
    for (const std::wstring& strLine : {L"one"s, L"two"s, strLongest})
        client.Say(strLine);
    // The three records leave as one stretch that lacks its last seven bytes. The server then has
    // two whole lines and most of the third, and must show just the two.
    client.Wire().Release(client.Wire().held.size() - 7);
    const std::wstring strFirst = L"<Anonymous> > one\r\n<Anonymous> > two\r\n";
    CHECK(server.dialog.WaitForText(IDC_CHAT, L"two") == strFirst);
    client.Wire().Release(7);
    CHECK(server.dialog.WaitForText(IDC_CHAT, L"x") == strFirst + L"<Anonymous> > " + strLongest + L"\r\n");

    server.Say(std::wstring(3000, L'y'));
    // Of the 3000 characters typed, 2047 arrive: a longer line is cut and not refused.
    CHECK(client.ReceiveLine().value() == std::wstring(2047, L'y'));

    client.Say(L"forged");
    // fHold is still set, so the record is waiting in held. Changing one bit of it makes it fail
    // its integrity check, and the server must end the chat without showing the line.
    client.Wire().held.back() ^= 1;
    client.Wire().Release(client.Wire().held.size());
    server.WaitUntilClosed();
    CHECK(!Contains(server.dialog.Text(IDC_CHAT), L"forged"));
}

SYSTEM_TEST("a warning or an empty record shows no line, and a request for a new handshake ends the chat") {
    InstallCertificates();
    CChatter chatter;
    for (bool fPeerServes : {true, false}) {
        CAPTURE(fPeerServes);
        CTlsPeer peer(fPeerServes);
        if (fPeerServes)
            chatter.Call();
        else
            chatter.Listen();
        // By now the dialog has either called the peer or is listening for it, so both roles can
        // connect here.
        peer.Connect();
        chatter.WaitUntilSecure();

        peer.SendWarning();
        peer.SendEmptyRecord();
        // This line follows the warning and the empty record on the same connection, so once it
        // shows they have been dealt with. The exact comparison then proves that neither left a
        // line.
        peer.Say(L"after");
        const std::wstring strChat = (fPeerServes ? SERVER_NAME : L"<Anonymous>") + L" > after\r\n";
        CHECK(chatter.dialog.WaitForText(IDC_CHAT, L"after") == strChat);

        // A client that asks waits for an answer, and gets none once the chat has closed.
        CBackground renegotiation([&] { peer.Renegotiate(); });
        chatter.WaitUntilClosed();
        // Joined after the chat has closed, because the close is what ends the peer's wait.
        renegotiation.Join();
        CHECK(!chatter.program.ShowsBox());
        CHECK(chatter.dialog.Text(IDC_CHAT) == strChat);
    }
}

SYSTEM_TEST("junk, cancelling and closing end a handshake or a chat") {
    InstallCertificates();
    CChatter server;
    // The client stays connected until the server has closed, so the failure comes from the bytes
    // or the cancel and not from a peer that hung up.
    auto failsHandshake = [&](std::string_view bytes, bool fCancel) {
        server.Listen();
        Client client;
        client.SendRaw(bytes);
        server.dialog.WaitForText(IDC_STATUS, L"<IN: Auth-blob from Client>");
        if (fCancel)
            server.dialog.Press(IDC_CANCEL_CONNECT);
        CHECK(server.program.AnswerBox().strText == L"ServerHandshakeAuth failed");
        server.WaitUntilClosed();
    };
    failsHandshake("GET / HTTP/1.0\r\n\r\n", false);
    // These are three of the five bytes of a TLS record header: not wrong, just incomplete. The
    // server goes on waiting for the rest until it is cancelled.
    failsHandshake("\x16\x03\x03", true);

    // A client that names no server has no name checked.
    server.Listen();
    Client junk(L"");
    REQUIRE(junk.EstablishSecureConnection());
    junk.SendRaw("not a record");
    server.WaitUntilClosed();

    server.Listen();
    Client silent;
    REQUIRE(silent.EstablishSecureConnection());
    // The client can finish its handshake before the server's dialog reports it, and the close is
    // meant to hit a chat, not a handshake.
    server.WaitUntilSecure();
    server.dialog.Close();
    CHECK(server.program.WaitForExit() == 0);
    CHECK(!silent.ReceiveLine());
}

SYSTEM_TEST("junk, cancelling and closing end a client's handshake") {
    CChatter client;
    // 0 stands for junk from the server. IDCANCEL has to be last, as it ends the program that the
    // other rounds share.
    for (int nEnding : {0, IDC_CANCEL_CONNECT, IDCANCEL}) {
        CAPTURE(nEnding);
        CSocketTransport server;
        REQUIRE(server.Create(nullptr));
        client.Call();
        REQUIRE(server.Connect());
        client.dialog.WaitForText(IDC_STATUS, L"<OUT: Auth-blob to Server>");

        constexpr BYTE JUNK[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        DWORD cb = sizeof JUNK;
        // Posted, so that this thread can go on to answer the box that the ending brings up.
        if (nEnding)
            PostMessageW(client.dialog.Handle(), WM_COMMAND, nEnding, 0);
        else
            REQUIRE(server.Send(JUNK, &cb));

        CHECK(client.program.AnswerBox().strText.starts_with(L"ClientHandshakeAuth failed"));
        if (nEnding != IDCANCEL)
            client.WaitUntilClosed();
    }
    CHECK(client.program.WaitForExit() == 0);
}

SYSTEM_TEST("a line that a peer does not take fails in time, and then the connection closes") {
    InstallCertificates();
    CChatter server;
    server.Listen();
    Client deaf(std::make_unique<CNarrowTransport>());
    REQUIRE(deaf.EstablishSecureConnection());
    // The watch runs while the line is stuck, to show that the dialog still answers during the
    // send.
    CAnswerWatch watch(server.dialog.Handle());
    // The line fails once its limit has passed, and no sooner, while the dialog goes on.
    DWORD dwFailedAfter = SayUntilStuck(server);
    // With the limit at 10,000 ms, the box must open between 9,000 and 13,000 ms after Send.
    CHECK(dwFailedAfter > SEND_LIMIT_MS - 1000);
    CHECK(dwFailedAfter < SEND_LIMIT_MS + 3000);
    CHECK_PROMPT(watch.Worst());
    CHECK(server.program.AnswerBox().strText.starts_with(SEND_TIMED_OUT));
    server.WaitUntilClosed();
    // The line that failed stays in its field, so the user does not lose it.
    CHECK(server.dialog.Text(IDC_LINE) == LONG_LINE);
}

SYSTEM_TEST("a peer that leaves while a line's box is open closes nothing under the box") {
    InstallCertificates();
    CChatter server;
    // Taken before Listen, so that the threads found beyond these once the chat is secure are
    // those started for the connection.
    std::set<DWORD> idle = ThreadsOf(server.program.Id());
    server.Listen();
    Client deaf(std::make_unique<CNarrowTransport>());
    REQUIRE(deaf.EstablishSecureConnection());
    server.WaitUntilSecure();
    std::vector<CAutoHandle> connection = OpenThreadsSince(server.program.Id(), idle);
    // With an empty list the wait below would pass without having waited for anything.
    REQUIRE(!connection.empty());
    SayUntilStuck(server);

    // The connection thread ends under the box, and a command posted after its last message is carried out.
    deaf.m_pTransport->Close();
    for (const CAutoHandle& hThread : connection)
        REQUIRE(WaitForSingleObject(hThread, PATIENCE_MS) == WAIT_OBJECT_0);
    // Posted messages are handled in order, so once this command has emptied the pane, whatever
    // the connection thread posted before it ended has been handled too.
    PostMessageW(server.dialog.Handle(), WM_COMMAND, IDC_CLEAR_STATUS, 0);
    WaitUntil(L"the status pane is empty", [&] { return server.dialog.Text(IDC_STATUS).empty(); });
    // Disconnect still showing means that the dialog has put off its return to idle while the box
    // is open.
    CHECK(server.dialog.IsVisible(IDC_DISCONNECT));

    CHECK(server.program.AnswerBox().strText.starts_with(SEND_TIMED_OUT));
    // The pane was emptied under the box, so the exact text shows that the closing was reported
    // after that, and once.
    CHECK(server.WaitUntilClosed() == L"Connection Closed\r\n");
    server.dialog.Close();
    CHECK(server.program.WaitForExit() == 0);
}

SYSTEM_TEST("a client that takes each line only just in time holds neither the dialog nor its close") {
    InstallCertificates();
    CChatter server;
    server.Listen();
    Client slow(std::make_unique<CNarrowTransport>());
    REQUIRE(slow.EstablishSecureConnection());
    server.WaitUntilSecure();
    CheckSlowPeer(server.program, server.dialog, *slow.m_pTransport);
}

SYSTEM_TEST("a server that takes each line only just in time holds neither the dialog nor its close") {
    InstallCertificates();
    CChatter client;
    Server slow(std::make_unique<CNarrowTransport>());
    bool fSecure = false;
    // Runs in the background because it waits for the call that this thread makes next. Join comes
    // before fSecure is read, so the result is complete by then.
    CBackground handshake([&] { fSecure = slow.EstablishSecureConnection(); });
    client.Call();
    handshake.Join();
    REQUIRE(fSecure);
    client.WaitUntilSecure();
    CheckSlowPeer(client.program, client.dialog, *slow.m_pTransport);
}
