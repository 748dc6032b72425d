#include "pellinor/sockettransport.h"

#include <cstring>

#include "classlib/text.h"
#include "classlib/thread.h"

namespace {

constexpr DWORD BEEP_HERTZ = 500;
constexpr DWORD BEEP_MS = 250;

// The time a peer has to take what is sent once the buffers are full. A peer that stops reading would
// otherwise hold the line, and the connection, for good.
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

// Nothing ends a gethostbyname early, and a name server that does not answer holds it for as long as the
// resolver is patient. So it runs on a thread of its own, which a cancelled connection leaves behind; the
// lookup is freed by whichever of the two lets go of it last.
class CHostLookup {
public:
    // Those left behind still hold a thread each until their name servers give up.
    static constexpr LONG MAX_RUNNING = 4;

    static CHostLookup* Start(const std::string& strName, CAutoHandle& hThread) {
        if (++s_nRunning > MAX_RUNNING) {
            --s_nRunning;
            WSASetLastError(WSATRY_AGAIN);
            return nullptr;
        }
        auto pLookup = new CHostLookup(strName);
        hThread = StartThread<Run>(pLookup);
        if (hThread.IsInvalid()) {
            DWORD dwErr = GetLastError();
            delete pLookup;
            --s_nRunning;
            WSASetLastError(dwErr);
            return nullptr;
        }
        return pLookup;
    }

    void Release() {
        if (--m_nHolders == 0)
            delete this;
    }

    DWORD m_dwAddress = 0;
    int m_nError = 0;

private:
    explicit CHostLookup(const std::string& strName) : m_strName(strName) {}

    static unsigned Run(CHostLookup* pThis) {
        // Sockets of its own, for the transport that asked may have ended them by the time the answer comes.
        WSADATA data;
        pThis->m_nError = WSAStartup(MAKEWORD(1, 1), &data);
        if (pThis->m_nError == 0) {
            if (const hostent* pHost = gethostbyname(pThis->m_strName.c_str()))
                std::memcpy(&pThis->m_dwAddress, pHost->h_addr_list[0], sizeof pThis->m_dwAddress);
            else
                pThis->m_nError = WSAGetLastError();
            WSACleanup();
        }
        --s_nRunning;
        pThis->Release();
        return 0;
    }

    static inline std::atomic<LONG> s_nRunning = 0;

    std::string m_strName;
    std::atomic<LONG> m_nHolders = 2;
};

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

CSocketTransport::CSocketTransport() : m_hClosed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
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
            // A Close that ends the send, as one that ends a receive, is what the user asked for.
            if (int nCode = WSAGetLastError(); m_socket != INVALID_SOCKET)
                ReportWinsockError(L"send", nCode);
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
    if (pszHost) {
        std::string strHost = ToNarrow(pszHost);
        m_dwAddress = inet_addr(strHost.c_str());
        if (m_dwAddress == INADDR_NONE)
            m_strHostName = std::move(strHost);
    }
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket == INVALID_SOCKET)
        return Fail(L"socket");
    if (!pszHost)
        return Listen();
    return LimitSends(m_socket) || Fail(L"setsockopt");
}

BOOL CSocketTransport::Connect() {
    if (m_strHostName && !LookUpHost())
        return FALSE;
    sockaddr_in address = ChatAddress(m_dwAddress);
    if (address.sin_addr.s_addr == 0)
        return Accept();
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        return Fail(L"connect");
    return TRUE;
}

void CSocketTransport::Close() {
    SetEvent(m_hClosed);
    m_dwAddress = 0;
    if (SOCKET s = m_socket.exchange(INVALID_SOCKET); s != INVALID_SOCKET)
        closesocket(s);
}

BOOL CSocketTransport::LookUpHost() {
    CAutoHandle hThread;
    CHostLookup* pLookup = CHostLookup::Start(*m_strHostName, hThread);
    if (!pLookup)
        return Fail(L"gethostbyname");

    const HANDLE handles[] = {m_hClosed, hThread};
    DWORD dwWait = WaitForMultipleObjects(std::size(handles), handles, FALSE, INFINITE);
    if (dwWait != WAIT_OBJECT_0 + 1) {
        DWORD dwErr = GetLastError();
        pLookup->Release();
        // A Close while the name server keeps the user waiting ends the attempt as quietly as it was meant.
        return dwWait == WAIT_OBJECT_0 ? FALSE : Fail(L"gethostbyname", dwErr);
    }
    int nCode = pLookup->m_nError;
    m_dwAddress = pLookup->m_dwAddress;
    pLookup->Release();
    return nCode == 0 || Fail(L"gethostbyname", nCode);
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

BOOL CSocketTransport::Fail(PCWSTR pszApi, int nCode) {
    Close();
    ReportWinsockError(pszApi, nCode);
    return FALSE;
}
