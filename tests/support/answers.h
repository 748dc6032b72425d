// How a user feels a dialog: the longest span in which it answered no message. Another thread sends it
// WM_NULL about every 100 ms, as a user's clicks and the system's repaints would reach it.
#pragma once

#include <windows.h>

#include <atomic>

#include "classlib/autoclose.h"
#include "tests/support/program.h"

// The longest a dialog may keep a user waiting: the goal of about 2 s on x64 with room for a busy machine,
// and four times that where x86 code runs emulated.
#ifdef _WIN64
inline constexpr DWORD MAX_SILENCE_MS = 3000;
#else
inline constexpr DWORD MAX_SILENCE_MS = 12000;
#endif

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

// Asks a dialog to close, as its close box does, and measures the milliseconds until its program has ended.
DWORD MeasureClose(const CWindow& dialog, const CProgram& program);
