#include "pellinor/sockettransport.h"

#include <cstring>

#include "classlib/text.h"

namespace {

constexpr DWORD BEEP_HERTZ = 500;
constexpr DWORD BEEP_MS = 250;

// The dialog's thread sends, and a peer that stops reading would otherwise hold it once the buffers are full.
constexpr DWORD SEND_TIMEOUT_MS = 10'000;

sockaddr_in ChatAddress(DWORD dwAddress) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(CHAT_PORT);
    address.sin_addr.s_addr = dwAddress;
    return address;
}

bool LimitSends(SOCKET s) {
    DWORD dwTimeout = SEND_TIMEOUT_MS;
    return setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&dwTimeout),
                      sizeof dwTimeout) != SOCKET_ERROR;
}

}  // namespace

int ReportWinsockError(PCWSTR pszApi, int nCode) {
    if (nCode == 0)
        nCode = GetLastError();
    std::wstring strText = FormatText(L"ERROR: API = %s.\nERROR CODE = %d.\nMESSAGE = %s.\n", pszApi, nCode,
                                      GetSystemErrorText(nCode, LANG_USER_DEFAULT).c_str());
    MessageBoxW(nullptr, strText.c_str(), L"ERROR", MB_OK);
    OutputDebugStringW(strText.c_str());
    return nCode;
}

CSocketTransport::CSocketTransport() {
    WSADATA data;
    if (int nCode = WSAStartup(MAKEWORD(1, 1), &data))
        MessageBoxW(nullptr, FormatText(L"Couldn't init winsock: %d\n", nCode).c_str(), L"ERROR", MB_OK);
}

CSocketTransport::~CSocketTransport() {
    Close();
    WSACleanup();
}

BOOL CSocketTransport::Send(const BYTE* pb, DWORD* pcb) {
    DWORD cb = std::exchange(*pcb, 0);
    while (*pcb < cb) {
        int cbSent = send(m_socket, reinterpret_cast<const char*>(pb + *pcb), cb - *pcb, 0);
        if (cbSent == SOCKET_ERROR) {
            ReportWinsockError(L"send", WSAGetLastError());
            return FALSE;
        }
        *pcb += cbSent;
    }
    return TRUE;
}

BOOL CSocketTransport::Recv(BYTE* pb, DWORD* pcb) {
    int cbReceived = recv(m_socket, reinterpret_cast<char*>(pb), std::exchange(*pcb, 0), 0);
    if (cbReceived != SOCKET_ERROR)
        return (*pcb = cbReceived) != 0;

    // A Close that comes between two receives is as little an error as one that ends a receive.
    int nCode = WSAGetLastError();
    if (nCode != WSAECONNRESET && nCode != WSAECONNABORTED && m_socket != INVALID_SOCKET)
        ReportWinsockError(L"recv", nCode);
    return FALSE;
}

BOOL CSocketTransport::Create(PCWSTR pszHost) {
    if (pszHost && !Resolve(pszHost))
        return FALSE;
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket == INVALID_SOCKET)
        return Fail(L"socket");
    if (!pszHost)
        return Listen();
    return LimitSends(m_socket) || Fail(L"setsockopt");
}

BOOL CSocketTransport::Connect() {
    sockaddr_in address = ChatAddress(m_dwAddress);
    if (address.sin_addr.s_addr == 0)
        return Accept();
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        return Fail(L"connect");
    return TRUE;
}

void CSocketTransport::Close() {
    m_dwAddress = 0;
    if (SOCKET s = m_socket.exchange(INVALID_SOCKET); s != INVALID_SOCKET)
        closesocket(s);
}

BOOL CSocketTransport::Resolve(PCWSTR pszHost) {
    std::string strHost = ToNarrow(pszHost);
    DWORD dwAddress = inet_addr(strHost.c_str());
    if (dwAddress == INADDR_NONE) {
        const hostent* pHost = gethostbyname(strHost.c_str());
        if (!pHost)
            return Fail(L"gethostbyname");
        std::memcpy(&dwAddress, pHost->h_addr_list[0], sizeof dwAddress);
    }
    m_dwAddress = dwAddress;
    return TRUE;
}

BOOL CSocketTransport::Listen() {
    sockaddr_in address = ChatAddress(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        return Fail(L"bind");
    if (listen(m_socket, 1) == SOCKET_ERROR)
        return Fail(L"listen");
    return TRUE;
}

BOOL CSocketTransport::Accept() {
    SOCKET listener = m_socket;
    SOCKET peer = accept(listener, nullptr, nullptr);
    if (peer == INVALID_SOCKET)
        return Fail(L"accept");
    if (!LimitSends(peer)) {
        Fail(L"setsockopt");
        closesocket(peer);
        return FALSE;
    }

    // Close may have taken the listener just as the peer arrived.
    if (!m_socket.compare_exchange_strong(listener, peer)) {
        closesocket(peer);
        return FALSE;
    }
    closesocket(listener);
    Beep(BEEP_HERTZ, BEEP_MS);
    return TRUE;
}

BOOL CSocketTransport::Fail(PCWSTR pszApi) {
    int nCode = WSAGetLastError();
    Close();
    ReportWinsockError(pszApi, nCode);
    return FALSE;
}
