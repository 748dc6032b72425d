// The robot pipe's instances, served from one completion port by any number of threads.
//
// A slot in use has exactly one connect or read under way, and only the thread that finishes that one closes
// the slot. Slots are opened, emptied and written to under the robot lock, so no write meets a stale handle.
#pragma once

#include <atomic>
#include <memory>

#include "tobrenza/descriptor.h"
#include "tobrenza/requests.h"

enum CompletionKey : ULONG_PTR {
    COMPKEY_CONTROL = 1,  // no OVERLAPPED; the byte count is the control code
    COMPKEY_PIPE = 2,
};

class CPipeServer {
public:
    static constexpr int MAX_INSTANCES = 100;
    static constexpr int MAX_LISTENING = 10;

    // The most of a client's broadcasts that may wait for it before it is disconnected, and likewise of its
    // answers. One listing of the robots that it asked for may wait besides, so that a listing reaches it
    // however long the list is. So a client that reads nothing holds twice this and one listing at most.
    static constexpr size_t MAX_BACKLOG_BYTES = 4 * 1024 * 1024;

    // A queued write holds a request of the system's and one of ours besides its bytes, so a flood of small
    // frames is bounded by their number too.
    static constexpr size_t WRITE_OVERHEAD_BYTES = 1024;
    static constexpr size_t WriteCost(size_t cbFrame) { return cbFrame + WRITE_OVERHEAD_BYTES; }

    CPipeServer(HANDLE hIOCP, RobotList& robots) : m_hIOCP(hIOCP), m_robots(robots) {}

    // Returns a Win32 error code; on success at least one instance listens.
    DWORD Open();

    // Handles the pipe's packets until a control packet comes, and returns its code; 0 if the port fails.
    DWORD ServeUntilControl();

    // Disconnects everybody and drains the port. No thread may be serving any more.
    void Close();

private:
    enum IoOperation { IO_OP_CONNECT = 1, IO_OP_READ, IO_OP_WRITE };

    struct PipeSlot;
    class CSlotReplies;

    enum FrameKind { FRAME_ANSWER, FRAME_LISTING, FRAME_BROADCAST };

    // The cost of a client's frames that its pipe has not taken yet.
    struct Backlog {
        std::atomic<size_t> cbAnswers = 0;
        std::atomic<size_t> cbListing = 0;  // within the allowance for one listing
        std::atomic<size_t> cbBroadcasts = 0;
    };

    struct IoRequest : OVERLAPPED {
        IoOperation nOp;
        PipeSlot* pSlot;  // null for a write, which may outlive its connection
    };

    struct WriteRequest : IoRequest {
        Frame frame;
        std::shared_ptr<std::atomic<size_t>> pcbBacklog;

        ~WriteRequest() { *pcbBacklog -= WriteCost(frame.size()); }
    };

    struct PipeSlot {
        CAutoFile hPipe;     // invalid while the slot is free
        CAutoHandle hToken;  // the client's, from its first bytes on
        IoRequest request{};
        ReceiveState received;
        std::shared_ptr<Backlog> pBacklog;  // with the token
    };

    DWORD PostListens();
    DWORD Listen(PipeSlot& slot);
    void OnIoComplete(IoRequest* pRequest, bool fOk, DWORD cb);
    void OnListenEnded();
    bool OnRead(PipeSlot& slot, DWORD cb);
    bool CaptureToken(PipeSlot& slot);
    bool PostRead(PipeSlot& slot);
    void SendFrame(PipeSlot& slot, Frame frame, FrameKind nKind);
    void BroadcastFrame(const Frame& frame);
    void CloseSlot(PipeSlot& slot);

    HANDLE m_hIOCP;
    RobotList& m_robots;
    CCriticalSection m_csRobots;
    SelfRelativeDescriptor m_sdPipe;
    const std::wstring m_strPipe = GetRobotPipePath();
    PipeSlot m_aSlots[MAX_INSTANCES];
    int m_nListening = 0;
    std::atomic<bool> m_fListenFailed = false;
};
