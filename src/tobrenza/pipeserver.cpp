#include "tobrenza/pipeserver.h"

#include <ranges>

#include "classlib/common.h"
#include "tobrenza/pipesecurity.h"

namespace {

constexpr DWORD PIPE_TIMEOUT_MS = 1000;
constexpr DWORD LISTEN_RETRY_MS = 1000;
constexpr DWORD DRAIN_QUIET_MS = 1000;

constexpr DWORD CLIENT_TOKEN_ACCESS = TOKEN_DUPLICATE | TOKEN_IMPERSONATE | TOKEN_QUERY |
                                      TOKEN_ADJUST_PRIVILEGES | TOKEN_ADJUST_GROUPS | TOKEN_ADJUST_DEFAULT;

}  // namespace

class CPipeServer::CSlotReplies final : public CReplies {
public:
    CSlotReplies(CPipeServer& server, PipeSlot& slot) : m_server(server), m_slot(slot) {}

    void SendFrame(Frame frame) override { m_server.SendFrame(m_slot, std::move(frame), FRAME_ANSWER); }
    void SendListingFrame(Frame frame) override {
        m_server.SendFrame(m_slot, std::move(frame), FRAME_LISTING);
    }
    void BroadcastFrame(const Frame& frame) override { m_server.BroadcastFrame(frame); }

private:
    CPipeServer& m_server;
    PipeSlot& m_slot;
};

DWORD CPipeServer::Open() {
    std::optional<SelfRelativeDescriptor> sdPipe = CreatePipeSecurity();
    if (!sdPipe)
        return GetLastError();
    m_sdPipe = std::move(*sdPipe);

    CAutoLock lock(m_csRobots);
    DWORD dwErr = PostListens();
    return m_nListening ? NO_ERROR : dwErr;
}

DWORD CPipeServer::ServeUntilControl() {
    for (;;) {
        DWORD cb;
        ULONG_PTR nKey;
        OVERLAPPED* po;
        BOOL fOk =
            GetQueuedCompletionStatus(m_hIOCP, &cb, &nKey, &po, m_fListenFailed ? LISTEN_RETRY_MS : INFINITE);
        if (po)
            OnIoComplete(static_cast<IoRequest*>(po), fOk, cb);
        else if (fOk)
            return cb;
        else if (GetLastError() == WAIT_TIMEOUT)
            PostListens();
        else
            return 0;
    }
}

void CPipeServer::Close() {
    for (PipeSlot& slot : m_aSlots) {
        slot.hPipe.Close();
        slot.hToken.Close();
    }

    // The system writes to a request, and to its buffer, until its packet has come.
    DWORD cb;
    ULONG_PTR nKey;
    OVERLAPPED* po;
    while (GetQueuedCompletionStatus(m_hIOCP, &cb, &nKey, &po, DRAIN_QUIET_MS) || po) {
        if (po && static_cast<IoRequest*>(po)->nOp == IO_OP_WRITE)
            delete static_cast<WriteRequest*>(po);
    }
}

DWORD CPipeServer::PostListens() {
    CAutoLock lock(m_csRobots);
    DWORD dwErr = NO_ERROR;
    for (PipeSlot& slot : m_aSlots | std::views::reverse) {
        if (dwErr == NO_ERROR && m_nListening < MAX_LISTENING && slot.hPipe.IsInvalid())
            dwErr = Listen(slot);
    }

    // A closed instance counts against the limit until its client has let go too, and no packet tells when.
    m_fListenFailed = dwErr != NO_ERROR;
    return dwErr;
}

DWORD CPipeServer::Listen(PipeSlot& slot) {
    SECURITY_ATTRIBUTES saPipe{sizeof saPipe, m_sdPipe.data(), FALSE};
    CAutoFile hPipe(CreateNamedPipeW(m_strPipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, MAX_INSTANCES, 0, 0,
                                     PIPE_TIMEOUT_MS, &saPipe));
    if (hPipe.IsInvalid() || !CreateIoCompletionPort(hPipe, m_hIOCP, COMPKEY_PIPE, 0))
        return GetLastError();

    slot.request = {{}, IO_OP_CONNECT, &slot};
    if (!IsUnderWay(ConnectNamedPipe(hPipe, &slot.request))) {
        // A client that came first, and may have gone again, queues no packet, so post one for it.
        bool fCameFirst = GetLastError() == ERROR_PIPE_CONNECTED || GetLastError() == ERROR_NO_DATA;
        if (!fCameFirst || !PostQueuedCompletionStatus(m_hIOCP, 0, COMPKEY_PIPE, &slot.request))
            return GetLastError();
    }
    slot.hPipe = std::move(hPipe);
    m_nListening++;
    return NO_ERROR;
}

void CPipeServer::OnIoComplete(IoRequest* pRequest, bool fOk, DWORD cb) {
    if (pRequest->nOp == IO_OP_WRITE)
        return delete static_cast<WriteRequest*>(pRequest);

    PipeSlot& slot = *pRequest->pSlot;
    if (pRequest->nOp == IO_OP_CONNECT)
        OnListenEnded();
    else if (fOk)
        fOk = OnRead(slot, cb);

    if (!fOk || !PostRead(slot))
        CloseSlot(slot);
}

void CPipeServer::OnListenEnded() {
    // Taking the lock also waits for Listen to finish with the slot.
    CAutoLock lock(m_csRobots);
    m_nListening--;
    PostListens();
}

bool CPipeServer::OnRead(PipeSlot& slot, DWORD cb) {
    if ((slot.hToken.IsInvalid() && !CaptureToken(slot)) || !slot.received.Advance(cb))
        return false;

    if (slot.received.IsComplete()) {
        const RobotMessage& header = slot.received.Header();
        CSlotReplies replies(*this, slot);
        DispatchRequest(m_robots, m_csRobots,
                        {header.dwType, header.dwParam, slot.received.Body(), slot.hToken, replies});
        slot.received = {};
    }
    return true;
}

// The system tells who the client is only once something has been read from it.
bool CPipeServer::CaptureToken(PipeSlot& slot) {
    if (!ImpersonateNamedPipeClient(slot.hPipe))
        return false;
    HANDLE hToken;
    bool fOk = OpenThreadToken(GetCurrentThread(), CLIENT_TOKEN_ACCESS, TRUE, &hToken);
    RevertToSelf();

    CAutoLock lock(m_csRobots);
    slot.hToken = fOk ? hToken : nullptr;
    slot.pBacklog = std::make_shared<Backlog>();
    return fOk;
}

// Once this has succeeded the slot belongs to whichever thread takes the packet.
bool CPipeServer::PostRead(PipeSlot& slot) {
    std::span<BYTE> room = slot.received.Room();
    slot.request = {{}, IO_OP_READ, &slot};
    return IsUnderWay(ReadFile(slot.hPipe, room.data(), room.size(), nullptr, &slot.request));
}

void CPipeServer::SendFrame(PipeSlot& slot, Frame frame, FrameKind nKind) {
    // A listing goes whole however long the list is, so one listing may wait besides the bound. Anything
    // else, a second listing included, may not grow with the list.
    size_t cbOneListing = m_robots.size() * WriteCost(sizeof(RobotMessage) + sizeof(RobotNameField));
    Backlog& backlog = *slot.pBacklog;
    std::atomic<size_t>* pcbCharged = nKind == FRAME_BROADCAST ? &backlog.cbBroadcasts : &backlog.cbAnswers;
    if (nKind == FRAME_LISTING && backlog.cbListing + WriteCost(frame.size()) <= cbOneListing) {
        pcbCharged = &backlog.cbListing;
    } else if (*pcbCharged + WriteCost(frame.size()) > MAX_BACKLOG_BYTES) {
        // This fails the queued writes and the slot's read, which then closes it.
        DisconnectNamedPipe(slot.hPipe);
        return;
    }

    std::shared_ptr<std::atomic<size_t>> pcbBacklog(slot.pBacklog, pcbCharged);
    auto* pWrite = new WriteRequest{{{}, IO_OP_WRITE, nullptr}, std::move(frame), std::move(pcbBacklog)};
    *pWrite->pcbBacklog += WriteCost(pWrite->frame.size());
    if (!IsUnderWay(WriteFile(slot.hPipe, pWrite->frame.data(), pWrite->frame.size(), nullptr, pWrite)))
        delete pWrite;
}

void CPipeServer::BroadcastFrame(const Frame& frame) {
    for (PipeSlot& slot : m_aSlots | std::views::reverse) {
        if (slot.hToken.IsValid())
            SendFrame(slot, frame, FRAME_BROADCAST);
    }
}

void CPipeServer::CloseSlot(PipeSlot& slot) {
    // Writers look at the slot under the lock; the handles themselves may close, and take their time,
    // outside.
    PipeSlot closed;
    {
        CAutoLock lock(m_csRobots);
        closed = std::exchange(slot, {});
    }
    closed = {};
    PostListens();
}
