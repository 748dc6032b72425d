/*
 * Tests the chat core from the bottom up: the framing of blobs over an in-memory transport, the
 * hex dump and the overflow of the status pane on a real window, and the socket transport when a
 * socket option fails. Errors show a message box that blocks the thread raising it, so these tests
 * start a second thread to answer it before they act, and join that thread before going on.
 */
#include "pellinor/sockettransport.h"
#include "tests/pellinor/barechat.h"
#include "tests/support/importhook.h"
#include "tests/support/test.h"

namespace {

// Hands back, byte by byte, what it was given.
struct LoopTransport : CTransport {
    BOOL Create(PCWSTR) override { return TRUE; }
    BOOL Connect() override { return TRUE; }
    void Close() override {}

    BOOL Send(const BYTE* pb, DWORD* pcb) override {
        strWire.append(pb, pb + *pcb);
        return TRUE;
    }

    // Gives one byte per call, whatever was asked for, so a receiver has to keep calling until it
    // has everything. An empty wire gives 0 bytes and failure.
    BOOL Recv(BYTE* pb, DWORD* pcb) override {
        *pcb = strWire.copy(reinterpret_cast<char*>(pb), 1);
        strWire.erase(0, 1);
        return *pcb != 0;
    }

    std::string strWire;
};

const BYTE* Bytes(PCSTR psz) {
    return reinterpret_cast<const BYTE*>(psz);
}

sockaddr_in ChatPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(CHAT_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Runs what has to show one box, and returns the box's text.
std::wstring BoxOf(const std::function<void()>& action) {
    std::wstring strText;
    CBackground user([&] { strText = AnswerBoxOf(GetCurrentProcessId()).strText; });
    action();
    // strText is written by the other thread and may only be read after this.
    user.Join();
    return strText;
}

}  // namespace

TEST_CASE("blobs carry their length, and one that is cut short or too long is refused") {
    LoopTransport transport;
    transport.SendBlob(nullptr, 0);
    transport.SendBlob(Bytes("hello"), 5);
    // The length is four bytes, lowest first. The s suffix keeps the zero bytes, at which a plain
    // literal would end.
    CHECK(transport.strWire == "\0\0\0\0\5\0\0\0hello"s);
    for (std::string strBody : {"", "hello"}) {
        DWORD cb;
        CAutoLocal<BYTE*> pb = transport.RecvBlob(&cb);
        REQUIRE(pb.IsValid());
        // Two zero bytes follow the contents without being counted in cb, so even an empty blob
        // gives a buffer that can be read as terminated text, narrow or wide.
        CHECK(std::string(&pb[0], &pb[cb + 2]) == strBody + "\0\0"s);
    }

    // Five bytes are announced and four arrive.
    transport.strWire = "\5\0\0\0hell"s;
    CHECK(transport.RecvBlob(nullptr).IsInvalid());
    // The second length is 0x00100001, or 1048577, one more than 1 MB.
    for (std::string strLength : {"\xFF\xFF\xFF\xFF"s, "\1\0\x10\0"s}) {
        transport.strWire = strLength + "body";
        CHECK(transport.RecvBlob(nullptr).IsInvalid());
        // The refusal rests on the length alone: no byte of the body has been taken off the wire.
        CHECK(transport.strWire == "body");
    }
}

TEST_CASE("dumps follow each other in the pane") {
    PaneChat chat;
    DumpBlob(&chat, L"<empty>", nullptr, 0);
    // 20 and 7e are the ends of the printable range, and 1f and 7f just outside it show as dots.
    // The literal is split because "A", "B" and "C" would otherwise be read as further digits of
    // \xFF. Eleven bytes make one full row of 8 and one of 3.
    DumpBlob(&chat, nullptr,
             Bytes("\x1F ~\x7FJ\1\0\xFF"
                   "ABC"),
             11);
    CHECK(GetControlText(chat.m_hwndDlg, IDC_STATUS) == L"<empty>\r\n"
                                                        L"0000  1f 20 7e 7f:4a 01 00 ff  . ~.J...\r\n"
                                                        L"0008  41 42 43                 ABC\r\n");
}

TEST_CASE("a pane that overflows starts again with its notice") {
    PaneChat chat;
    AppendStatus(&chat, L"old");
    CBackground user([] { AnswerBoxOf(GetCurrentProcessId()); });
    // At two bytes a character this line alone fills RESERVED_BYTES, so it cannot fit beside
    // "old". Neither of them is in the pane afterwards.
    AppendStatus(&chat, std::wstring(CChatPane::RESERVED_BYTES / 2, L'x'));
    user.Join();
    AppendStatus(&chat, L"new");
    CHECK(GetControlText(chat.m_hwndDlg, IDC_STATUS) == L"status full\r\nnew\r\n");
}

SYSTEM_TEST("a send limit that cannot be set fails the connection with its box and leaves no socket") {
    CImportHook hook(setsockopt, [](auto pfn, SOCKET s, int nLevel, int nName, const char* pv, int cb) {
        // Other options are set as usual, so only the send limit fails.
        if (nLevel != SOL_SOCKET || nName != SO_SNDTIMEO)
            return pfn(s, nLevel, nName, pv, cb);
        WSASetLastError(WSAENOBUFS);
        return SOCKET_ERROR;
    });
    const std::wstring REFUSED = L"ERROR: API = setsockopt.\nERROR CODE = 10055.\n";
    CSocketTransport client;
    CHECK(BoxOf([&] { CHECK(!client.Create(L"127.0.0.1")); }).starts_with(REFUSED));

    CSocketTransport server;
    REQUIRE(server.Create(nullptr));
    const sockaddr_in address = ChatPort();
    SOCKET peer = socket(AF_INET, SOCK_STREAM, 0);
    // The listening socket queues the connection by itself, so this succeeds before the server
    // accepts it, and one thread can play both sides.
    REQUIRE(connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    CHECK(BoxOf([&] { CHECK(!server.Connect()); }).starts_with(REFUSED));
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(peer, &readable);
    timeval patience{PATIENCE_MS / 1000, 0};
    char c;
    // Waits with a limit, so that a server that kept its socket open fails the test instead of
    // hanging it in recv.
    REQUIRE(select(0, &readable, nullptr, nullptr, &patience) == 1);
    // Zero bytes mean that the other end has closed the connection.
    CHECK(recv(peer, &c, 1, 0) == 0);
    closesocket(peer);

    // The listener has gone with the peer's socket.
    SOCKET late = socket(AF_INET, SOCK_STREAM, 0);
    CHECK(connect(late, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR);
    CHECK(WSAGetLastError() == WSAECONNREFUSED);
    closesocket(late);
}
