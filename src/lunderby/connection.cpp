#include "lunderby/connection.h"

#include "classlib/common.h"

namespace {

constexpr DWORD WRITE_TIMEOUT_MS = 5000;

}  // namespace

bool CRobotConnection::Open(const std::wstring& strServer) {
    m_hPipe = CreateFileW(GetRobotPipePath(strServer).c_str(), ROBOT_PIPE_CLIENT_ACCESS,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                          nullptr);
    return m_hPipe.IsValid() && m_hAborted.IsValid();
}

// Runs one overlapped call to its end and returns the bytes that it moved.
template <class Begin>
std::optional<DWORD> CRobotConnection::Transfer(Begin&& begin, DWORD dwTimeoutMs) {
    CAutoHandle hDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED o{};
    o.hEvent = hDone;
    if (hDone.IsInvalid() || !IsUnderWay(begin(&o)))
        return std::nullopt;

    // CancelIo reaches only the calling thread's operations, so each thread cancels its own.
    HANDLE ahEvents[] = {m_hAborted, hDone};
    DWORD dwWait = WaitForMultipleObjects(ARRAYSIZE(ahEvents), ahEvents, FALSE, dwTimeoutMs);
    if (dwWait == WAIT_TIMEOUT)
        Abort();
    bool fAborted = dwWait != WAIT_OBJECT_0 + 1;
    if (fAborted)
        CancelIo(m_hPipe);

    DWORD cb;
    if (!GetOverlappedResult(m_hPipe, &o, &cb, TRUE) || fAborted)
        return std::nullopt;
    return cb;
}

std::optional<ReceiveState> CRobotConnection::ReadFrame() {
    ReceiveState received;
    while (!received.IsComplete()) {
        std::span<BYTE> room = received.Room();
        std::optional<DWORD> cb = Transfer(
            [&](OVERLAPPED* po) { return ReadFile(m_hPipe, room.data(), room.size(), nullptr, po); });
        if (!cb || !received.Advance(*cb))
            return std::nullopt;
    }
    return received;
}

bool CRobotConnection::Write(CByteView bytes, DWORD dwTimeoutMs) {
    return Transfer(
               [&](OVERLAPPED* po) { return WriteFile(m_hPipe, bytes.Data(), bytes.Size(), nullptr, po); },
               dwTimeoutMs) == bytes.Size();
}

void CRobotConnection::WriteFrame(const Frame& frame) {
    CAutoLock lock(m_csWrite);
    const DWORD dwStart = GetTickCount();
    auto timeLeft = [&] { return WRITE_TIMEOUT_MS - std::min(WRITE_TIMEOUT_MS, GetTickCount() - dwStart); };
    CByteView body = CByteView(frame).From(sizeof(RobotMessage));
    if (Write({frame.data(), frame.size() - body.Size()}, timeLeft()) && body.Size())
        Write(body, timeLeft());
}
