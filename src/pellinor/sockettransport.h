// The transport over one TCP connection. A failed socket call shows its own error box, and so does a send
// that the peer has not taken within a time limit; a call that Close ends shows none.
#pragma once

#include <windows.h>

#include <winsock.h>

#include <atomic>
#include <optional>
#include <string>

#include "pellinor/transport.h"

inline constexpr USHORT CHAT_PORT = 2112;

// Shows the box for a failed socket call and returns the code. A code of 0 stands for the last error.
int ReportWinsockError(PCWSTR pszApi, int nCode);

class CSocketTransport final : public CTransport {
public:
    CSocketTransport();
    ~CSocketTransport() override;

    BOOL Send(const BYTE* pb, DWORD* pcb) override;
    BOOL Recv(BYTE* pb, DWORD* pcb) override;
    // A host name is looked up by Connect, on the thread that waits for the connection.
    BOOL Create(PCWSTR pszHost) override;
    BOOL Connect() override;
    void Close() override;

private:
    BOOL LookUpHost();
    BOOL Listen();
    BOOL Accept();

    // Reports the call that has failed and closes the transport.
    BOOL Fail(PCWSTR pszApi, int nCode = WSAGetLastError());

    // Whoever swaps a socket out closes it, so Close can race with Connect.
    std::atomic<SOCKET> m_socket = INVALID_SOCKET;
    std::atomic<DWORD> m_dwAddress = 0;  // the server's, in network order; 0 in the server role
    // In the code page of the system, until Connect has looked it up.
    std::optional<std::string> m_strHostName;
    CAutoHandle m_hClosed;  // set by Close, which cannot end a lookup
};
