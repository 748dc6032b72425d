// The time service's one pipe instance: it waits for a client, writes the time, and waits for the next.
// Nothing here blocks; each step ends in a packet on the completion port.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/iocp.h"

class CTimePipe {
public:
    CTimePipe(CIOCP& iocp, ULONG_PTR nKey) : m_iocp(iocp), m_nKey(nKey) {}
    ~CTimePipe() { Close(); }

    void Open();
    void Close();

    // To be called for each packet with the pipe's key.
    void OnPacket();

    // How long to wait for a packet before calling OnTimeout.
    DWORD GetTimeout() const;
    void OnTimeout();

private:
    void Listen();
    void Answer();
    void HangUp();

    CIOCP& m_iocp;
    ULONG_PTR m_nKey;
    CAutoFile m_hPipe;
    OVERLAPPED m_overlapped{};
    SYSTEMTIME m_stReply{};
    bool m_fAnswering = false;
};
