// Pellinor against a client in this process, which decides how the bytes reach the wire.
#include "pellinor/sockettransport.h"
#include "pellinor/tlschannel.h"
#include "tests/pellinor/barechat.h"
#include "tests/pellinor/fixtures.h"
#include "tests/pellinor/tlspeer.h"

namespace {

// Receives byte by byte, and can hold back what it is given to send.
class CAwkwardTransport : public CTransport {
public:
    BOOL Create(PCWSTR pszHost) override { return m_socket.Create(pszHost); }
    BOOL Connect() override { return m_socket.Connect(); }
    void Close() override { m_socket.Close(); }
    BOOL Recv(BYTE* pb, DWORD* pcb) override { return m_socket.Recv(pb, &(*pcb = 1)); }

    BOOL Send(const BYTE* pb, DWORD* pcb) override {
        held.insert(held.end(), pb, pb + *pcb);
        return fHold || Release(held.size());
    }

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
    explicit Client(const std::wstring& strTarget = SERVER_NAME) {
        m_fServer = false;
        m_szTargetName = strTarget;
        m_pTransport = std::make_unique<CAwkwardTransport>();
        REQUIRE((Wire().Create(L"127.0.0.1") && Wire().Connect()));
    }

    bool EstablishSecureConnection() override {
        return channel.AcquireAnonymousCredentials() && channel.ClientHandshakeAuth();
    }
    bool SendLine(std::span<const BYTE> line) override { return channel.SendEncryptedMessage(line); }
    std::optional<std::wstring> ReceiveLine() override { return channel.ReceiveEncryptedMessage(); }

    CAwkwardTransport& Wire() { return static_cast<CAwkwardTransport&>(*m_pTransport); }
    void Say(const std::wstring& str) {
        REQUIRE(SendLine({reinterpret_cast<const BYTE*>(str.data()), str.size() * sizeof(WCHAR)}));
    }

    void SendRaw(std::string_view bytes) {
        Wire().held.assign(bytes.begin(), bytes.end());
        REQUIRE(Wire().Release(bytes.size()));
    }

    CTlsChannel channel{this};
};

}  // namespace

SYSTEM_TEST("records arrive whole however they are cut, and a changed one ends the chat") {
    InstallCertificates();
    CChatter server;
    server.Listen();
    Client client;
    REQUIRE(client.EstablishSecureConnection());

    const std::wstring strLongest(8192, L'x');
    client.Wire().fHold = true;
    for (const std::wstring& strLine : {L"one"s, L"two"s, strLongest})
        client.Say(strLine);
    client.Wire().Release(client.Wire().held.size() - 7);
    const std::wstring strFirst = L"<Anonymous> > one\r\n<Anonymous> > two\r\n";
    CHECK(server.dialog.WaitForText(IDC_CHAT, L"two") == strFirst);
    client.Wire().Release(7);
    CHECK(server.dialog.WaitForText(IDC_CHAT, L"x") == strFirst + L"<Anonymous> > " + strLongest + L"\r\n");

    server.Say(std::wstring(3000, L'y'));
    CHECK(client.ReceiveLine().value() == std::wstring(2047, L'y'));

    client.Say(L"forged");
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
        peer.Connect();
        chatter.WaitUntilSecure();

        peer.SendWarning();
        peer.SendEmptyRecord();
        peer.Say(L"after");
        const std::wstring strChat = (fPeerServes ? SERVER_NAME : L"<Anonymous>") + L" > after\r\n";
        CHECK(chatter.dialog.WaitForText(IDC_CHAT, L"after") == strChat);

        // A client that asks waits for an answer, and gets none once the chat has closed.
        CBackground renegotiation([&] { peer.Renegotiate(); });
        chatter.WaitUntilClosed();
        renegotiation.Join();
        CHECK(!chatter.program.ShowsBox());
        CHECK(chatter.dialog.Text(IDC_CHAT) == strChat);
    }
}

SYSTEM_TEST("junk, cancelling and closing end a handshake or a chat") {
    InstallCertificates();
    CChatter server;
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
    server.WaitUntilSecure();
    server.dialog.Close();
    CHECK(server.program.WaitForExit() == 0);
    CHECK(!silent.ReceiveLine());
}

SYSTEM_TEST("junk, cancelling and closing end a client's handshake") {
    CChatter client;
    for (int nEnding : {0, IDC_CANCEL_CONNECT, IDCANCEL}) {
        CAPTURE(nEnding);
        CSocketTransport server;
        REQUIRE(server.Create(nullptr));
        client.Call();
        REQUIRE(server.Connect());
        client.dialog.WaitForText(IDC_STATUS, L"<OUT: Auth-blob to Server>");

        constexpr BYTE JUNK[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        DWORD cb = sizeof JUNK;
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
