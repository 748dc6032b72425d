#include "tests/support/nameserver.h"

#include <algorithm>
#include <cstring>

#include "classlib/text.h"
#include "classlib/thread.h"
#include "tests/support/wait.h"

namespace {

// The name that a question asks about, dotted; empty where it is cut short.
std::string NameAskedIn(const char* pQuestion, int cb) {
    constexpr int NAME_OFFSET = 12;  // past the header
    std::string strName;
    for (int i = NAME_OFFSET; i < cb;) {
        int cchLabel = static_cast<BYTE>(pQuestion[i++]);
        if (cchLabel == 0)
            return strName;
        if (cchLabel > 63 || cchLabel > cb - i)  // a question's name has no pointers
            break;
        strName.append(strName.empty() ? "" : ".").append(pQuestion + i, cchLabel);
        i += cchLabel;
    }
    return {};
}

}  // namespace

CNameServer::CNameServer(Answer answer) : m_answer(answer) {
    WSADATA data;
    Ensure(WSAStartup(MAKEWORD(1, 1), &data) == 0, L"start sockets");
    WCHAR szAddress[16];
    DWORD cch = GetEnvironmentVariableW(L"NAME_SERVER", szAddress, std::size(szAddress));
    Ensure(cch != 0 && cch < std::size(szAddress),
           L"find the name server's address, which own-port.sh sets in a network of its own");

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = inet_addr(ToNarrow(szAddress).c_str());
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    Ensure(m_socket != INVALID_SOCKET &&
               bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0,
           FormatText(L"serve names on %s", szAddress));
    m_hThread = StartThread<Run>(this);
    Ensure(m_hThread.IsValid(), L"start a thread");
}

CNameServer::~CNameServer() {
    m_fStop = true;
    WaitForSingleObject(m_hThread, INFINITE);
    closesocket(m_socket);
    WSACleanup();
}

int CNameServer::QuestionsAbout(const std::string& strName) const {
    CAutoLock lock(m_lock);
    return static_cast<int>(std::ranges::count(m_names, strName));
}

unsigned CNameServer::Run(CNameServer* pThis) {
    constexpr BYTE NO_SUCH_NAME_FLAGS[] = {0x81, 0x83};  // a recursive answer: the name does not exist
    constexpr int FLAGS_OFFSET = 2;
    while (!pThis->m_fStop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(pThis->m_socket, &readable);
        timeval wait{0, 100'000};  // to see m_fStop soon
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            continue;

        char question[512];
        sockaddr_in from;
        int cbFrom = sizeof from;
        int cb = recvfrom(pThis->m_socket, question, sizeof question, 0, reinterpret_cast<sockaddr*>(&from),
                          &cbFrom);
        if (cb <= FLAGS_OFFSET + 1)
            continue;
        {
            CAutoLock lock(pThis->m_lock);
            pThis->m_names.push_back(NameAskedIn(question, cb));
        }
        pThis->m_nQuestions++;
        if (pThis->m_answer == SILENT)
            continue;
        // The question goes back with the same id, marked as an answer that names no address.
        std::memcpy(question + FLAGS_OFFSET, NO_SUCH_NAME_FLAGS, sizeof NO_SUCH_NAME_FLAGS);
        sendto(pThis->m_socket, question, cb, 0, reinterpret_cast<const sockaddr*>(&from), cbFrom);
    }
    return 0;
}
