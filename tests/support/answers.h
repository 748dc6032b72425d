// How a user feels a dialog: the longest span in which it answered no message. Another thread sends it
// WM_NULL about every 100 ms, as a user's clicks and the system's repaints would reach it.
#pragma once

#include <windows.h>

#include <atomic>

#include "classlib/autoclose.h"

class CAnswerWatch {
public:
    explicit CAnswerWatch(HWND hwnd);
    ~CAnswerWatch();

    CAnswerWatch(const CAnswerWatch&) = delete;
    CAnswerWatch& operator=(const CAnswerWatch&) = delete;

    // In milliseconds, counting a span that is still going on. Watching ends with the window.
    DWORD LongestSilence() const;

private:
    static unsigned Run(CAnswerWatch* pThis);

    HWND m_hwnd;
    std::atomic<DWORD> m_dwLastAnswer;
    std::atomic<DWORD> m_dwLongest{0};
    std::atomic<bool> m_fWatching{true};
    std::atomic<bool> m_fStop{false};
    CAutoHandle m_hThread;
};
