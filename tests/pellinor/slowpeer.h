// A chat peer of the test's own that takes what it is sent slowly or not at all, and a user who says long
// lines to it one after another.
#pragma once

#include <algorithm>
#include <atomic>

#include "pellinor/chatids.h"
#include "pellinor/sockettransport.h"
#include "tests/support/answers.h"
#include "tests/support/test.h"

inline const std::wstring LONG_LINE(2047, L'x');

// Takes next to nothing into its receive buffer, so that a peer that sends to it and is not read soon fills
// it. A client calls the chat port on the loopback; a server listens there.
class CNarrowTransport : public CTransport {
public:
    CNarrowTransport() {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
    ~CNarrowTransport() override {
        Close();
        WSACleanup();
    }

    BOOL Create(PCWSTR pszHost) override {
        int cbBuffer = 1024;
        m_fServer = !pszHost;
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        // An accepted socket has the buffer of its listener.
        if (setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&cbBuffer),
                       sizeof cbBuffer) != 0)
            return FALSE;
        sockaddr_in address = Address();
        return !m_fServer ||
               (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(m_socket, 1) == 0);
    }

    BOOL Connect() override {
        sockaddr_in address = Address();
        if (!m_fServer)
            return connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        SOCKET peer = accept(m_socket, nullptr, nullptr);
        closesocket(std::exchange(m_socket, peer));
        return peer != INVALID_SOCKET;
    }

    BOOL Send(const BYTE* pb, DWORD* pcb) override {
        DWORD cb =
            std::exchange(*pcb, std::max(send(m_socket, reinterpret_cast<const char*>(pb), *pcb, 0), 0));
        return *pcb == cb;
    }

    BOOL Recv(BYTE* pb, DWORD* pcb) override {
        return (*pcb = std::max(recv(m_socket, reinterpret_cast<char*>(pb), *pcb, 0), 0)) != 0;
    }

    void Close() override {
        if (m_socket != INVALID_SOCKET)
            closesocket(std::exchange(m_socket, INVALID_SOCKET));
    }

private:
    static sockaddr_in Address() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(CHAT_PORT);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    SOCKET m_socket = INVALID_SOCKET;
    bool m_fServer = false;
};

// How a line went that a user said.
struct SaidLine {
    DWORD dwMs;           // from Send until the line was taken, a box opened in its place, or the wait ended
    bool fTaken;          // the field is empty again
    std::wstring strBox;  // the box, when one opened
};

// Says long lines in a chat dialog, each once the one before has been taken or has failed, as a user who
// sends them one after another would. A box that says the chat pane is full is answered on the way.
class CLongLines {
public:
    CLongLines(const CProgram& program, const CWindow& dialog) : m_program(program), m_dialog(dialog) {}

    SaidLine Say(DWORD dwPatience = PATIENCE_MS) {
        const std::wstring CHAT_FULL = L"CPrintBuf attempted to go over the maximum size.";
        // Over the loopback's own large segments the sender's buffer holds more than the chat pane.
        REQUIRE(m_nSaid < 2000);
        if (m_nSaid++ % 16 == 0)
            m_dialog.Press(IDC_CLEAR_STATUS);  // before the dumps overflow the pane

        DWORD dwStart = GetTickCount();
        m_dwSaidAt = dwStart;
        m_dialog.Type(IDC_LINE, LONG_LINE);
        m_dialog.BeginPress(IDC_SEND);
        SaidLine said{};
        Eventually(
            [&] {
                said.strBox = m_program.BoxText();
                if (said.strBox == CHAT_FULL) {
                    m_program.AnswerBox();
                    said.strBox.clear();
                }
                said.fTaken = m_dialog.Text(IDC_LINE).empty();
                return said.fTaken || !said.strBox.empty();
            },
            dwPatience);
        said.dwMs = GetTickCount() - dwStart;
        m_nTaken += said.fTaken;
        m_dwSaidAt = 0;
        return said;
    }

    // How many lines have been taken, and whether a line is being said that has waited for longer than that.
    int Taken() const { return m_nTaken; }
    bool IsWaiting(DWORD dwMilliseconds) const {
        DWORD dwSaidAt = m_dwSaidAt;
        return dwSaidAt && GetTickCount() - dwSaidAt > dwMilliseconds;
    }

private:
    const CProgram& m_program;
    const CWindow& m_dialog;
    int m_nSaid = 0;
    std::atomic<int> m_nTaken = 0;
    std::atomic<DWORD> m_dwSaidAt = 0;
};

// A peer on a slow link: once the line that the user has said last has waited for it for a pause, it reads a
// little at a time until that line is taken, and no more. So each line that does not fit the buffers waits
// for seconds, but well within the sender's limit. It reads until Stop, or until the connection ends.
class CSlowReader {
public:
    static constexpr DWORD PAUSE_MS = 6000;

    CSlowReader(CTransport& transport, const CLongLines& user) : m_transport(transport), m_user(user) {}
    ~CSlowReader() { Stop(); }

    // Lets the turn that has begun end.
    void Stop() { SetEvent(m_hStop); }

private:
    void Run() {
        while (WaitForSingleObject(m_hStop, 50) == WAIT_TIMEOUT) {
            if (!m_user.IsWaiting(PAUSE_MS))
                continue;
            for (int nTaken = m_user.Taken(); m_user.Taken() == nTaken;) {
                BYTE ab[1024];
                DWORD cb = sizeof ab;
                if (!m_transport.Recv(ab, &cb))
                    return;
            }
        }
    }

    CTransport& m_transport;
    const CLongLines& m_user;
    CAutoHandle m_hStop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CBackground m_reader{[this] { Run(); }};
};

// A peer that takes each line only after seconds, but in time, holds up nothing that the user does: each line
// is taken, and no box opens. Closing the dialog while a line waits for the peer ends the program at once.
inline void CheckSlowPeer(const CProgram& program, const CWindow& dialog, CTransport& peer) {
    CLongLines user(program, dialog);
    CSlowReader reader(peer, user);
    CAnswerWatch watch(dialog.Handle());
    // Until two lines have waited for a pause, which is longer than a user bears.
    for (int nWaited = 0; nWaited < 2;) {
        SaidLine said = user.Say();
        REQUIRE(said.fTaken);
        if (said.dwMs > CSlowReader::PAUSE_MS)
            nWaited++;
    }
    CHECK_PROMPT(watch.Worst());

    reader.Stop();
    SaidLine said;
    while ((said = user.Say(1000)).fTaken) {
    }
    REQUIRE(said.strBox.empty());
    CHECK_PROMPT(MeasureClose(dialog, program));
    CHECK(!program.IsRunning());
}
