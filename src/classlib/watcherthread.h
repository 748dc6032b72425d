// A thread that sleeps until an event is signalled, over and over, and that its owner can stop at any time.
#pragma once

#include <atomic>

#include "classlib/thread.h"

class CWatcherThread {
public:
    ~CWatcherThread() { Stop(); }

    // Runs Procedure(pArgument), which has to return once WaitForSignal answers false. Call it once.
    template <auto Procedure, class T>
    void Start(T* pArgument) {
        m_hThread = StartThread<Procedure>(pArgument);
    }

    // For the thread itself: true when the event was signalled, false when it is time to end.
    bool WaitForSignal(HANDLE hEvent) const {
        // The wake-up alone would not do. One queued to a thread that has not begun is used up before the
        // first wait, and an event that is always signalled can win every wait against it.
        return !m_fStopping && WaitForSingleObjectEx(hEvent, INFINITE, TRUE) == WAIT_OBJECT_0;
    }

    // For the thread itself, to end long work early.
    bool IsStopping() const { return m_fStopping; }

    // Returns once the thread has ended. Sent messages are handled meanwhile, as it may be sending one.
    void Stop() {
        CAutoHandle hThread = std::move(m_hThread);
        if (hThread.IsInvalid())
            return;
        m_fStopping = true;
        QueueUserAPC(WakeApc, hThread, 0);

        HANDLE h = hThread;
        MSG msg;
        do
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1);
    }

private:
    // Its delivery ends the alertable wait.
    static void CALLBACK WakeApc(ULONG_PTR) {}

    CAutoHandle m_hThread;
    std::atomic<bool> m_fStopping = false;
};
