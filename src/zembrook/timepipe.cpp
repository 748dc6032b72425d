#include "zembrook/timepipe.h"

namespace {

constexpr WCHAR PIPE_NAME[] = L"\\\\.\\pipe\\Zembrook";
constexpr DWORD PIPE_TIMEOUT_MS = 1000;

}  // namespace

void CTimePipe::Open() {
    // With no output buffer a write stays pending until the client has read it. Unlike a flush, that
    // wait can be cancelled.
    m_hPipe = CreateNamedPipeW(PIPE_NAME, PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 0,
                               sizeof(SYSTEMTIME), PIPE_TIMEOUT_MS, nullptr);
    m_iocp.AssociateHandle(m_hPipe, m_nKey);
    Listen();
}

void CTimePipe::Close() {
    if (m_hPipe.IsInvalid())
        return;

    // The system must be done with the OVERLAPPED before it is used again.
    DWORD cb;
    CancelIo(m_hPipe);
    GetOverlappedResult(m_hPipe, &m_overlapped, &cb, TRUE);

    // A client that stayed connected would keep the only instance alive.
    DisconnectNamedPipe(m_hPipe);
    m_hPipe.Close();
    m_fAnswering = false;
}

void CTimePipe::OnPacket() {
    // What Close cancelled still queues its packet.
    if (m_hPipe.IsInvalid() || !HasOverlappedIoCompleted(&m_overlapped))
        return;

    if (!m_fAnswering)
        return Answer();

    // Buffer sizes are only advice, and disconnecting would discard what the system did buffer.
    DWORD cb;
    if (GetOverlappedResult(m_hPipe, &m_overlapped, &cb, FALSE))
        FlushFileBuffers(m_hPipe);
    HangUp();
}

DWORD CTimePipe::GetTimeout() const {
    return m_fAnswering ? PIPE_TIMEOUT_MS : INFINITE;
}

// The client does not read. The cancelled write's packet hangs up on it.
void CTimePipe::OnTimeout() {
    CancelIo(m_hPipe);
}

void CTimePipe::Listen() {
    m_overlapped = {};
    if (IsUnderWay(ConnectNamedPipe(m_hPipe, &m_overlapped)))
        return;

    // A client that came before ConnectNamedPipe, or has come and gone, queues no packet, so post one for it.
    m_overlapped = {};
    m_iocp.PostStatus(m_nKey, 0, &m_overlapped);
}

void CTimePipe::Answer() {
    GetSystemTime(&m_stReply);
    m_overlapped = {};
    m_fAnswering = IsUnderWay(WriteFile(m_hPipe, &m_stReply, sizeof m_stReply, nullptr, &m_overlapped));
    if (!m_fAnswering)
        HangUp();
}

void CTimePipe::HangUp() {
    m_fAnswering = false;
    DisconnectNamedPipe(m_hPipe);
    Listen();
}
