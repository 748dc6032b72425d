/*
 * Drives running copies of the chat program through their dialogs and judges them by the text,
 * message boxes, focus, handle counts and exit codes that they show. Most tests put two CChatter
 * objects against each other: Listen returns once the server is waiting, so Call can follow at
 * once, and both ends are waited for until closed before the next round reuses them. Others put
 * OpenSSL, a name server of the test's own or a bare socket at the far end. Tests that choose a
 * certificate by name first run InstallCertificates, which fills the store that the dialogs list.
 */
#include <fstream>

#include "pellinor/sockettransport.h"
#include "tests/pellinor/fixtures.h"
#include "tests/pellinor/lookups.h"

namespace {

const std::wstring CLIENT_FAILURE = L"ClientHandshakeAuth failed\n\nCheck to make sure";

// Reads the whole file again on each try, so text that OpenSSL writes later is still found. The
// length of the view counts, which lets the text hold zero bytes.
bool OpenSslShows(std::string_view text) {
    return Eventually([&] { return ReadPeerFile("openssl.out").find(text) != std::string::npos; });
}

// The peer has to speak first: its "hi" must be the whole content of the chat pane before "yes" is
// sent back.
void ChatWithOpenSsl(CChatter& chatter, const std::wstring& strPeer) {
    CHECK(chatter.dialog.WaitForText(IDC_CHAT, L"\r\n") == strPeer + L" > hi\r\n");
    chatter.Say(L"yes");
    // The line travels as UTF-16 with its terminator, so three letters make eight bytes. The s
    // suffix keeps the zeros; a plain literal would end after the y.
    CHECK(OpenSslShows("y\0e\0s\0\0\0"s));
}

}  // namespace

SYSTEM_TEST("two dialogs chat, anonymously and with mutual authentication") {
    InstallCertificates();
    CChatter server, client;
    // The order is checked too, and it is not that of installation: stranger goes into the store
    // first but is expected after localhost.
    CHECK(server.dialog.Items(IDC_CHOICE) ==
          Strings{ANONYMOUS, L"", SERVER_NAME, L"expired", LOCAL_NAME, L"stranger", CLIENT_NAME});
    CHECK(!server.dialog.IsEnabled(IDC_HOST));

    // Without mutual authentication the server shows no name even for a client that chose a
    // certificate, and with it a client without one is still let in.
    const struct {
        bool fMutualAuth;
        std::wstring strCertificate, strShownAs;
    } CASES[] = {{false, CLIENT_NAME, L"<Anonymous>"},
                 {true, ANONYMOUS, L"<Anonymous>"},
                 {true, CLIENT_NAME, CLIENT_NAME}};
    for (const auto& [fMutualAuth, strCertificate, strShownAs] : CASES) {
        server.Listen(SERVER_NAME, fMutualAuth);
        client.Call(strCertificate);
        server.WaitUntilSecure();
        // If it were sent, the comparison of the server's whole chat text below would find an
        // extra line.
        client.dialog.Press(IDC_SEND);  // an empty line, which is not sent
        client.Say(L"Can anyone else read this?");
        // Waits for the last character of the client's line, so that the answer comes second in
        // both panes.
        server.dialog.WaitForText(IDC_CHAT, L"?");
        // The percent sign must arrive unchanged: a printf format would take "% p" for a
        // conversion.
        server.Say(L"100% private.");
        std::wstring strRest = L" > Can anyone else read this?\r\nchat.example > 100% private.\r\n";
        CHECK(server.dialog.Text(IDC_CHAT) == strShownAs + strRest);
        // The client shows itself under the entry it chose, whatever the server makes of it. In
        // the second case one pane begins with "[Anonymous]" and the other with "<Anonymous>".
        CHECK(client.dialog.WaitForText(IDC_CHAT, L"private") == strCertificate + strRest);
        CHECK(client.dialog.Text(IDC_LINE) == L"");
        // Both dialogs lie in the middle of the screen, and the one that was pressed last is on top.
        server.dialog.Screenshot(L"pellinor");

        client.dialog.Press(IDC_DISCONNECT);
        client.WaitUntilClosed();
        server.WaitUntilClosed();
    }
    client.dialog.GrowBy(200, 120);
    client.dialog.Screenshot(L"pellinor-large");
}

SYSTEM_TEST("a wrong name and an untrusted or expired certificate are refused") {
    InstallCertificates();
    CChatter server, client;
    // The first server has a good certificate but is called by another name. The other two are
    // called by their own names, so the name cannot be the reason for the refusal.
    const std::pair<std::wstring, std::wstring> SERVERS[] = {
        {SERVER_NAME, L"other.example"}, {L"stranger", L"stranger"}, {L"expired", L"expired"}};
    for (const auto& [strCertificate, strTarget] : SERVERS) {
        server.Listen(strCertificate);
        client.Call(ANONYMOUS, strTarget);
        CHECK(client.program.AnswerBox().strText.starts_with(CLIENT_FAILURE));
        CHECK(server.program.AnswerBox().strText == L"ServerHandshakeAuth failed");
        CHECK(!Contains(client.WaitUntilClosed(), L"Established"));
        server.WaitUntilClosed();
    }

    // Now the server does the refusing, since mutual authentication makes it look at the client's
    // certificate.
    for (std::wstring strCertificate : {L"stranger", L"expired", L""}) {
        server.Listen(SERVER_NAME, true);
        client.Call(strCertificate);
        if (!strCertificate.empty())
            CHECK(server.program.AnswerBox().strText == L"ServerHandshakeAuth failed");
        CHECK(!Contains(server.WaitUntilClosed(), L"Established"));
        client.WaitUntilClosed();
    }
}

SYSTEM_TEST("with no server certificate name, the client holds the certificate against the host it calls") {
    InstallCertificates();
    CChatter server, client;
    // The call is the same in both rounds and just the certificate changes: chat.example does not
    // match the host localhost, while localhost does.
    for (const std::wstring& strCertificate : {SERVER_NAME, LOCAL_NAME}) {
        CAPTURE(strCertificate);
        server.Listen(strCertificate);
        client.Call(ANONYMOUS, L"", LOCAL_NAME);
        if (strCertificate == LOCAL_NAME) {
            client.WaitUntilSecure();
            client.dialog.Press(IDC_DISCONNECT);
        } else {
            CHECK(client.program.AnswerBox().strText.starts_with(CLIENT_FAILURE));
            CHECK(server.program.AnswerBox().strText == L"ServerHandshakeAuth failed");
        }
        // One check serves both rounds: the connection must be established exactly when the names
        // match.
        CHECK(Contains(client.WaitUntilClosed(), L"Established") == (strCertificate == LOCAL_NAME));
        server.WaitUntilClosed();
    }
}

SYSTEM_TEST("connections with certificates leave no handles behind") {
    InstallCertificates();
    CChatter server, client;
    auto chat = [&] {
        server.Listen(SERVER_NAME, true);
        client.Call(CLIENT_NAME);
        server.WaitUntilSecure();
        client.Say(L"hi");
        server.dialog.WaitForText(IDC_CHAT, L"hi");
        client.dialog.Press(IDC_DISCONNECT);
        client.WaitUntilClosed();
        server.WaitUntilClosed();
    };
    // The first connection loads what a program keeps.
    chat();
    // The baseline is taken after one full connection. A single handle lost per connection would
    // then put the count three above it after the loop.
    const int nServer = CountHandles(server.program.Id()), nClient = CountHandles(client.program.Id());
    for (int n = 0; n < 3; n++)
        chat();
    // Handles may still be closing when the status pane reports the end, so this waits for the
    // count to fall. It then counts again, so that a failed check shows the number.
    auto settle = [](const CProgram& program, int nHandles) {
        Eventually([&] { return CountHandles(program.Id()) <= nHandles; });
        return CountHandles(program.Id());
    };
    CHECK(settle(server.program, nServer) <= nServer);
    CHECK(settle(client.program, nClient) <= nClient);
}

SYSTEM_TEST("serves OpenSSL's client") {
    InstallCertificates();
    CChatter server;
    server.Listen(SERVER_NAME, true);
    // The empty file is made after Listen has returned, so a client that starts on seeing it finds
    // the port open.
    std::ofstream("C:\\tls\\s_client").close();
    ChatWithOpenSsl(server, CLIENT_NAME);
}

SYSTEM_TEST("calls OpenSSL's server") {
    InstallCertificates();
    std::ofstream("C:\\tls\\s_server").close();
    CChatter client;
    // OpenSSL's server prints ACCEPT once it is ready for a client; a call before that could be
    // refused.
    REQUIRE(OpenSslShows("ACCEPT"));
    client.Call(CLIENT_NAME);
    ChatWithOpenSsl(client, SERVER_NAME);
}

SYSTEM_TEST("a refused call, a port in use and a cancelled wait leave the dialog idle") {
    CChatter first, second;
    // Nothing listens on the port yet, so the call is refused.
    second.Call();
    CHECK(second.program.AnswerBox().strText.starts_with(L"ERROR: API = connect.\nERROR CODE = 10061.\n"));
    CHECK(second.WaitUntilClosed() == L"Attempting connection to Server...\r\nConnection Closed\r\n");

    first.Listen(ANONYMOUS);
    // Listen would not do here, because it waits for the status text of a server that has got its
    // port, and the first dialog holds that port.
    second.dialog.Press(IDC_SERVER);
    second.dialog.Press(IDC_CONNECT);
    CHECK(second.program.AnswerBox().strText.starts_with(L"ERROR: API = bind.\n"));
    CHECK(second.dialog.IsVisible(IDC_CONNECT));

    first.dialog.Press(IDC_CANCEL_CONNECT);
    CHECK(first.program.AnswerBox().strText.starts_with(L"ERROR: API = accept.\n"));
    first.WaitUntilClosed();

    first.Listen(ANONYMOUS);
    // Posted, not sent, so that this thread is free to answer the box that opens before the
    // program exits.
    PostMessageW(first.dialog.Handle(), WM_CLOSE, 0, 0);
    first.program.AnswerBox();
    CHECK(first.program.WaitForExit() == 0);
}

NETWORK_TEST("a name server that does not answer holds neither the dialog nor its close") {
    CChatter unknown;
    CheckUnknownName(unknown.program, unknown.dialog);
    // A second program is needed because this check ends by closing the one it is given.
    CChatter chatter;
    CheckSilentNameServer(chatter.program, chatter.dialog);
}

NETWORK_TEST("only a few lookups that a name server keeps waiting are left behind") {
    CNameServer server(CNameServer::SILENT);
    CChatter chatter;
    // Four lookups are given up while the name server still keeps them waiting, and the program
    // keeps running, so they add up.
    for (int nLeft = 0; nLeft < 4; nLeft++) {
        int nQuestions = server.Questions();
        ConnectByName(chatter.dialog);
        WaitUntil(L"the name server is asked", [&] { return server.Questions() > nQuestions; });
        chatter.dialog.Press(IDC_CANCEL_CONNECT);
        chatter.WaitUntilClosed();
    }
    // The resolver that gives up fails with the same code, but only after it has asked.
    ConnectByName(chatter.dialog, L"elsewhere.example");
    CHECK(chatter.program.AnswerBox().strText.starts_with(
        L"ERROR: API = gethostbyname.\nERROR CODE = 11002.\n"));
    // The fifth call uses a name of its own because the abandoned lookups may still repeat their
    // questions about nowhere.example. No question about the new name means that the call failed
    // before it reached the resolver.
    CHECK(server.QuestionsAbout("elsewhere.example") == 0);
    chatter.WaitUntilClosed();
}

SYSTEM_TEST("without an x86 folder in its path, Cert Help says where it looked") {
    CProgram program(CopyToFolder(ProductPath(L"Pellinor.exe"), L"C:\\Chat"));
    program.Dialog(L"Pellinor is running as ").BeginPress(IDC_SHOW_HELP);
    CHECK(program.AnswerBox().strText == L"Can't find help file \"12 Pellinor Info.htm\"");
}

SYSTEM_TEST("a connection that ends behind another window leaves the keys working as if it ended in front") {
    CChatter chatter;
    const CWindow& dialog = chatter.dialog;
    dialog.Press(IDC_SERVER);
    dialog.Select(IDC_CHOICE, ANONYMOUS);
    dialog.BringToFront();
    // The dialog moves the focus itself, as it would for the Tab key, so that the Return key below
    // presses Connect.
    SendMessageW(dialog.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Control(IDC_CONNECT)), TRUE);

    // A peer that hangs up before the handshake ends the wait without a box, and Connect comes back.
    auto hangUp = [&] {
        CSocketTransport peer;
        REQUIRE((peer.Create(L"127.0.0.1") && peer.Connect()));
        peer.Close();
        // Looks at the end of the pane because it is not cleared between rounds, and the text of
        // the round before would satisfy a plain search.
        WaitUntil(L"the dialog is idle",
                  [&] { return dialog.Text(IDC_STATUS).ends_with(L"Connection Closed\r\n"); });
    };
    int nInFront = 0;
    // The round in front has to come first, since it records in nInFront the control that the
    // round behind must match.
    for (bool fBehind : {false, true}) {
        CAPTURE(fBehind);
        dialog.PressKeys({VK_RETURN});
        WaitUntil(L"the dialog waits for a client", [&] { return dialog.IsVisible(IDC_CANCEL_CONNECT); });
        // The focus must sit on the button that goes away when the wait ends, or the dialog would
        // have no focus to move.
        REQUIRE(Eventually([&] { return dialog.FocusedControl() == IDC_CANCEL_CONNECT; }));
        if (fBehind) {
            CFrontWindow front;
            hangUp();
            // The end of the connection must not pull the dialog in front of the window the user
            // is working in.
            CHECK(GetForegroundWindow() == front.Handle());
        } else {
            hangUp();
        }
        dialog.BringToFront();
        if (!fBehind) {
            REQUIRE(Eventually([&] { return (nInFront = dialog.FocusedControl()) != 0; }));
            // Focus on a hidden or disabled control would leave the keys without effect.
            CHECK((dialog.IsVisible(nInFront) && dialog.IsEnabled(nInFront)));
        }
        // The activation may still be on its way.
        Eventually([&] { return dialog.FocusedControl() == nInFront; });
        CHECK(dialog.FocusedControl() == nInFront);

        // Back to Connect, which the pane that has the focus now lies after.
        dialog.PressKeys({VK_SHIFT, VK_TAB});
        Eventually([&] { return dialog.FocusedControl() == IDC_CONNECT; });
        // The next round starts with Return, which needs the focus on Connect again.
        REQUIRE(dialog.FocusedControl() == IDC_CONNECT);
    }
    dialog.PressKeys({VK_ESCAPE});
    CHECK(chatter.program.WaitForExit() == 0);
}
