#include "tests/pellinor/barechat.h"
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

}  // namespace

TEST_CASE("blobs carry their length, and one that is cut short or too long is refused") {
    LoopTransport transport;
    transport.SendBlob(nullptr, 0);
    transport.SendBlob(Bytes("hello"), 5);
    CHECK(transport.strWire == "\0\0\0\0\5\0\0\0hello"s);
    for (std::string strBody : {"", "hello"}) {
        DWORD cb;
        CAutoLocal<BYTE*> pb = transport.RecvBlob(&cb);
        REQUIRE(pb.IsValid());
        CHECK(std::string(&pb[0], &pb[cb + 2]) == strBody + "\0\0"s);
    }

    transport.strWire = "\5\0\0\0hell"s;
    CHECK(transport.RecvBlob(nullptr).IsInvalid());
    for (std::string strLength : {"\xFF\xFF\xFF\xFF"s, "\1\0\x10\0"s}) {
        transport.strWire = strLength + "body";
        CHECK(transport.RecvBlob(nullptr).IsInvalid());
        CHECK(transport.strWire == "body");
    }
}

TEST_CASE("dumps follow each other in the pane") {
    PaneChat chat;
    DumpBlob(&chat, L"<empty>", nullptr, 0);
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
    AppendStatus(&chat, std::wstring(CChatPane::RESERVED_BYTES / 2, L'x'));
    user.Join();
    AppendStatus(&chat, L"new");
    CHECK(GetControlText(chat.m_hwndDlg, IDC_STATUS) == L"status full\r\nnew\r\n");
}
