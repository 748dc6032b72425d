// One connection to a robot service. One thread reads it, and any thread may write.
#pragma once

#include "classlib/thread.h"
#include "tobrenza/protocol.h"

class CRobotConnection {
public:
    // Does not wait for a busy pipe.
    bool Open(const std::wstring& strServer);

    // Nothing when the connection has ended.
    std::optional<ReceiveState> ReadFrame();

    // A failure is not reported: the reader notices a broken connection. A frame that the peer has not taken
    // within a few seconds ends the connection, since no other thread could end the wait.
    void WriteFrame(const Frame& frame);

    // Ends every read and write, present and future. The handle stays valid for the threads that use it.
    void Abort() { SetEvent(m_hAborted); }

private:
    template <class Begin>
    std::optional<DWORD> Transfer(Begin&& begin, DWORD dwTimeoutMs = INFINITE);
    bool Write(CByteView bytes, DWORD dwTimeoutMs);

    CAutoFile m_hPipe;
    CAutoHandle m_hAborted{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CCriticalSection m_csWrite;
};
