#include "marrowick/resource.h"
#include "marrowick/sspichat.h"
#include "pellinor/sockettransport.h"
#include "standin/identity.h"
#include "tests/pellinor/lookups.h"
#include "tests/pellinor/slowpeer.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR SERVICE[] = L"chat/localhost";

struct Settings {
    std::wstring strPackage = L"Kerberos";
    bool fEncrypt = false;
    bool fMutualAuth = false;
    bool fDelegation = false;
    std::wstring strTarget = SERVICE;
};

CProgram StartAs(const std::wstring& strUser) {
    Ensure(SetProcessUser(strUser), L"become " + strUser);
    return CProgram(StandinPath(L"Marrowick.exe"));
}

std::wstring CaptionFor(const std::wstring& strUser) {
    return L"Marrowick is running as \"" + strUser + L'"';
}

struct Chatter {
    explicit Chatter(const std::wstring& strUser)
        : program(StartAs(strUser)), dialog(program.Dialog(CaptionFor(strUser))) {}

    CProgram program;
    CWindow dialog;
};

void Begin(const CWindow& dialog, int nRole, const Settings& settings) {
    dialog.Press(IDC_CLEAR_STATUS);
    dialog.Press(nRole);
    dialog.Select(IDC_CHOICE, settings.strPackage);
    dialog.Check(IDC_ENCRYPT, settings.fEncrypt);
    if (settings.strPackage != L"NT LanMan") {
        dialog.Check(IDC_MUTUAL_AUTH, settings.fMutualAuth);
        dialog.Check(IDC_DELEGATION, settings.fDelegation);
    }
    if (nRole == IDC_CLIENT)
        dialog.Type(IDC_TARGET, settings.strTarget);
    dialog.Press(IDC_CONNECT);
}

void Connect(const CWindow& server, const Settings& ofServer, const CWindow& client,
             const Settings& ofClient) {
    Begin(server, IDC_SERVER, ofServer);
    Begin(client, IDC_CLIENT, ofClient);
    for (const CWindow& dialog : {server, client})
        dialog.WaitForText(IDC_STATUS, L"Secure Connection Established");
}

void Say(const CWindow& from, const CWindow& to, const std::wstring& strLine) {
    from.Type(IDC_LINE, strLine);
    from.Press(IDC_SEND);
    // The sender shows the line once the peer has taken it, which may be after the peer shows it.
    WaitUntil(L"the line is taken", [&] { return from.Text(IDC_LINE).empty(); });
    to.WaitForText(IDC_CHAT, strLine);
}

void WaitForClose(const CWindow& dialog) {
    dialog.WaitForText(IDC_STATUS, L"Connection Closed");
}

void HangUp(const CWindow& dialog, const CWindow& peer) {
    dialog.Press(IDC_DISCONNECT);
    WaitForClose(dialog);
    WaitForClose(peer);
}

// Answers a box that begins like this, after which the connection has to end.
void ExpectFailure(const Chatter& chatter, const std::wstring& strText) {
    MessageBoxText box = chatter.program.AnswerBox();
    CHECK(box.strCaption == L"Marrowick");
    CHECK(box.strText.substr(0, strText.size()) == strText);
    WaitForClose(chatter.dialog);
}

// A connection on which the test can damage or lose what is sent.
struct CFaultyTransport final : CTransport {
    BOOL Send(const BYTE* pb, DWORD* pcb) override {
        std::vector<BYTE> bytes(pb, pb + *pcb);
        if (bytes.size() == cbToDamage)
            bytes[0] ^= 1;
        return bytes.size() != cbToLose && socket.Send(bytes.data(), pcb);
    }
    BOOL Recv(BYTE* pb, DWORD* pcb) override { return socket.Recv(pb, pcb); }
    BOOL Create(PCWSTR pszHost) override { return socket.Create(pszHost); }
    BOOL Connect() override { return fAttempted = socket.Connect(); }
    void Close() override { socket.Close(); }

    CSocketTransport socket;
    size_t cbToDamage = 0;
    size_t cbToLose = 0;
    bool fAttempted = false;
};

// A chat without a dialog, in this process: a client over a faulty transport, unless it is given another
// transport, or a server's.
struct Peer {
    Peer(PCWSTR pszPackage, bool fEncrypt, HANDLE hToken = nullptr, CTransport* pTransport = nullptr,
         bool fServer = false)
        : state(hToken) {
        if (!pTransport)
            pTransport = pWire = new CFaultyTransport;
        state.m_pTransport.reset(pTransport);
        state.m_fServer = fServer;
        state.m_pszPackage = pszPackage;
        state.m_fEncrypt = fEncrypt;
        state.m_szTargetName = SERVICE;
        Ensure(pTransport->Create(fServer ? nullptr : L"127.0.0.1"), L"make a socket");
    }
    ~Peer() { state.ReleaseSecurity(); }

    SspiChatState state;
    CFaultyTransport* pWire = nullptr;
};

void ChatOver(const std::wstring& strPackage) {
    Chatter server(L"bob"), client(L"alice");
    for (bool fEncrypt : {true, false}) {
        INFO("encrypted: ", fEncrypt);
        Settings settings{.strPackage = strPackage, .fEncrypt = fEncrypt, .fMutualAuth = fEncrypt};
        Connect(server.dialog, settings, client.dialog, settings);
        Say(client.dialog, server.dialog, L"hi");
        Say(server.dialog, client.dialog, L"Hello, Alice.");
        CHECK(server.dialog.Text(IDC_CHAT) == L"alice>  hi\r\nbob>  Hello, Alice.\r\n");
        CHECK(client.dialog.Text(IDC_CHAT) == L"alice>  hi\r\n<Server>>  Hello, Alice.\r\n");

        std::wstring strStatus = server.dialog.Text(IDC_STATUS);
        CHECK(Contains(strStatus, L"0000  68 00 69 00:00 00") == !fEncrypt);
        CHECK(Contains(strStatus, L"<IN: Padding-blob received>") == fEncrypt);
        CHECK(Contains(strStatus, L"NTLMSSP") == (strPackage == L"NT LanMan"));
        if (strPackage == L"Kerberos" && !fEncrypt) {
            server.dialog.Screenshot(L"marrowick");
            server.dialog.GrowBy(240, 120);
            server.dialog.Screenshot(L"marrowick-large");
        }
        HangUp(client.dialog, server.dialog);
    }
}

}  // namespace

SYSTEM_TEST("two dialogs chat over NT LanMan, signed and encrypted") {
    ChatOver(L"NT LanMan");
}

SYSTEM_TEST("two dialogs chat over Kerberos, signed and encrypted") {
    ChatOver(L"Kerberos");
}

SYSTEM_TEST("two dialogs chat over Negotiate, signed and encrypted") {
    ChatOver(L"Negotiate");
}

SYSTEM_TEST("a changed byte is caught, and a line that was not sent is a failure") {
    constexpr BYTE LINE[] = {'o', 0, 'd', 0, 'd', 0, '!'};  // neither whole nor terminated
    Chatter server(L"bob");
    for (auto [pszShown, pszPackage] :
         {std::pair{L"NT LanMan", L"NTLM"}, {L"Kerberos", L"Kerberos"}, {L"Negotiate", L"Negotiate"}}) {
        for (bool fEncrypt : {false, true}) {
            INFO(std::wstring(pszPackage), " encrypted: ", fEncrypt);
            Begin(server.dialog, IDC_SERVER, {.strPackage = pszShown, .fEncrypt = fEncrypt});
            Peer peer(pszPackage, fEncrypt);
            REQUIRE(peer.state.EstablishSecureConnection());
            CHECK(peer.state.SendLine(LINE));
            peer.pWire->cbToDamage = sizeof LINE;
            CHECK(peer.state.SendLine(LINE));
            ExpectFailure(server, fEncrypt ? L"DecryptMessage returned\n" : L"VerifySignature returned\n");
            CHECK(server.dialog.Text(IDC_CHAT) == L"bob>  odd\r\n");

            peer.pWire->cbToLose = sizeof(DWORD);
            CHECK(!peer.state.SendLine(LINE));
        }
    }
}

SYSTEM_TEST("a delegating client gets a second dialog that connects as that client") {
    Chatter server(L"bob"), client(L"alice"), third(L"carol");
    Settings delegating{.fMutualAuth = true, .fDelegation = true};

    Connect(server.dialog, delegating, client.dialog, {.fMutualAuth = true});
    std::wstring strNotice = server.program.AnswerBox().strText;
    CHECK(strNotice.starts_with(L"Delegation was requested, but was not available.\n"));
    CHECK(strNotice.size() == 279);
    Say(client.dialog, server.dialog, L"still here");
    HangUp(client.dialog, server.dialog);

    Connect(server.dialog, delegating, client.dialog, delegating);
    CWindow second = server.program.Dialog(CaptionFor(L"alice"));
    HangUp(client.dialog, server.dialog);
    Connect(third.dialog, {}, second, {});
    Say(second, third.dialog, L"on her behalf");
    CHECK(third.dialog.Text(IDC_CHAT) == L"alice>  on her behalf\r\n");

    second.Close();
    WaitForClose(third.dialog);
    CHECK(server.program.IsRunning());
    server.dialog.Close();
    CHECK(server.program.WaitForExit() == 0);
}

SYSTEM_TEST("protection that was asked for and not granted fails the handshake") {
    Chatter server(L"bob"), client(L"alice");

    // For a service that the realm does not know, Negotiate falls back to NTLM, which proves no server.
    Begin(server.dialog, IDC_SERVER, {.strPackage = L"Negotiate"});
    Begin(client.dialog, IDC_CLIENT,
          {.strPackage = L"Negotiate", .fMutualAuth = true, .strTarget = L"no/such"});
    server.dialog.WaitForText(IDC_STATUS, L"Secure Connection Established");
    ExpectFailure(client, L"ClientHandshakeAuth failed");
    WaitForClose(server.dialog);

    Begin(server.dialog, IDC_SERVER, {.strPackage = L"NT LanMan", .fEncrypt = true});
    Begin(client.dialog, IDC_CLIENT, {.strPackage = L"NT LanMan"});
    ExpectFailure(server, L"ServerHandshakeAuth failed");
    WaitForClose(client.dialog);
}

SYSTEM_TEST("junk and a failed impersonation end the attempt") {
    Chatter server(L"bob");
    const std::string aJunk[] = {"\4\0\0\0junk"s, "\0\0\0\0"s, "\xFF\xFF\xFF\xFF"s, "\x10\0\0\0cut"s};
    for (PCWSTR pszPackage : {L"NT LanMan", L"Kerberos"}) {
        for (const std::string& strJunk : aJunk) {
            Begin(server.dialog, IDC_SERVER, {.strPackage = pszPackage});
            Peer peer(nullptr, false);
            DWORD cb = strJunk.size();
            REQUIRE(peer.pWire->Connect());
            REQUIRE(peer.pWire->Send(reinterpret_cast<const BYTE*>(strJunk.data()), &cb));
            peer.pWire->Close();
            ExpectFailure(server, L"ServerHandshakeAuth failed");
        }
    }

    Begin(server.dialog, IDC_SERVER, {});
    CAutoHandle hNoToken(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    Peer impostor(L"Kerberos", false, hNoToken);
    impostor.state.RunConnection();
    CHECK(!impostor.pWire->fAttempted);

    Peer peer(L"Kerberos", false);
    REQUIRE(peer.state.EstablishSecureConnection());
    for (DWORD cb : {0, 3})
        peer.pWire->SendBlob(reinterpret_cast<const BYTE*>("bad"), cb);
    ExpectFailure(server, L"VerifySignature returned\n");
}

SYSTEM_TEST("NT LanMan offers neither Mutual Auth nor Delegation") {
    CProgram program(ProductPath(L"Marrowick.exe"));
    CWindow dialog = program.Dialog(L"Marrowick is running as ");
    CHECK(dialog.Items(IDC_CHOICE) == Strings{L"NT LanMan", L"Kerberos", L"Negotiate"});
    for (int nID : {IDC_MUTUAL_AUTH, IDC_DELEGATION}) {
        CHECK(!dialog.IsEnabled(nID));
        dialog.Select(IDC_CHOICE, L"Kerberos");
        CHECK(!dialog.IsChecked(nID));
        dialog.Check(nID);
        dialog.Select(IDC_CHOICE, L"NT LanMan");
        CHECK(!dialog.IsChecked(nID));
    }
}

SYSTEM_TEST("a handshake can be cancelled or closed, and the client refuses junk") {
    Chatter client(L"alice");
    for (int nEnding : {0, IDC_CANCEL_CONNECT, IDCANCEL}) {
        CSocketTransport server;
        REQUIRE(server.Create(nullptr));
        Begin(client.dialog, IDC_CLIENT, {.strPackage = L"NT LanMan"});
        REQUIRE(server.Connect());
        REQUIRE(server.RecvBlob(nullptr).IsValid());
        if (nEnding)
            PostMessageW(client.dialog.Handle(), WM_COMMAND, nEnding, 0);
        else
            server.SendBlob(reinterpret_cast<const BYTE*>("junk"), 4);

        // A receive that is cut short may have a box of its own first.
        MessageBoxText box = client.program.AnswerBox();
        if (box.strCaption == L"ERROR")
            box = client.program.AnswerBox();
        CHECK(box.strText == L"ClientHandshakeAuth failed");
        if (nEnding != IDCANCEL)
            WaitForClose(client.dialog);
    }
    CHECK(client.program.WaitForExit() == 0);
}

NETWORK_TEST("a name server that does not answer holds neither the dialog nor its close") {
    Chatter unknown(L"alice");
    CheckUnknownName(unknown.program, unknown.dialog);
    Chatter chatter(L"alice");
    CheckSilentNameServer(chatter.program, chatter.dialog);
}

SYSTEM_TEST("a client that takes each encrypted line just in time holds neither the dialog nor its close") {
    Chatter server(L"bob");
    Begin(server.dialog, IDC_SERVER, {.fEncrypt = true});
    Peer slow(L"Kerberos", true, nullptr, new CNarrowTransport);
    REQUIRE(slow.state.EstablishSecureConnection());
    server.dialog.WaitForText(IDC_STATUS, L"Secure Connection Established");
    CheckSlowPeer(server.program, server.dialog, *slow.state.m_pTransport);
}

SYSTEM_TEST("a server that takes each encrypted line just in time holds neither the dialog nor its close") {
    Chatter client(L"alice");
    Peer slow(L"Kerberos", true, nullptr, new CNarrowTransport, true);
    bool fSecure = false;
    CBackground handshake([&] { fSecure = slow.state.EstablishSecureConnection(); });
    Begin(client.dialog, IDC_CLIENT, {.fEncrypt = true});
    handshake.Join();
    REQUIRE(fSecure);
    client.dialog.WaitForText(IDC_STATUS, L"Secure Connection Established");
    CheckSlowPeer(client.program, client.dialog, *slow.state.m_pTransport);
}
