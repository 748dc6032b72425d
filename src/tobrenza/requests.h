// The service's rules: what each request needs, what it changes and who is told.
#pragma once

#include "classlib/thread.h"
#include "tobrenza/protocol.h"
#include "tobrenza/robots.h"

// Where a request's answers go. Both are called with the robot lock held, so frames keep their order.
class CReplies {
public:
    virtual void SendFrame(Frame frame) = 0;
    // One frame of a listing of the robots, which reaches the client whole however long the list is.
    virtual void SendListingFrame(Frame frame) = 0;
    virtual void BroadcastFrame(const Frame& frame) = 0;

    void SendStatus(RobotStatus nStatus) { SendFrame(CreateMessage(MT_STATUS, nStatus)); }
    void SendText(const std::wstring& strText) { SendFrame(CreateTextMessage(MT_TEXT, 0, strText)); }

protected:
    ~CReplies() = default;
};

struct Request {
    DWORD dwType;
    DWORD dwParam;
    CByteView body;
    HANDLE hClientToken;
    CReplies& replies;
};

// Carries out a request as its sender, under the lock. A frame that is no request is dropped.
void DispatchRequest(RobotList& robots, CCriticalSection& csRobots, const Request& request);
