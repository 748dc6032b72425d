// How a user feels a dialog: the spans in which it handled no posted message, as a user's keys and clicks
// are, and how much the program worked in each. Another thread posts the dialog a probe about every 100 ms.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/autoclose.h"
#include "classlib/thread.h"
#include "tests/support/program.h"

// A span without an answer: how long it lasted, and the CPU time that the program's threads spent in it.
struct CSpan {
    DWORD dwWallMs = 0;
    DWORD dwWorkMs = 0;
};

// What a span in which the program computes may cost. Work is judged by its CPU time, which a busy machine
// does not stretch: about 2 s on x64, four times that where x86 code runs emulated. The rest of the span is
// waiting, which a machine whose processors are all busy stretches up to WORK_STRETCH times the work; beyond
// that the dialog waited on something of its own (a sleep, a lock, a peer), and that may not last seconds.
#ifdef _WIN64
inline constexpr DWORD MAX_WORK_MS = 2000;
#else
inline constexpr DWORD MAX_WORK_MS = 8000;
#endif
inline constexpr DWORD MAX_WAIT_MS = 3000;
inline constexpr DWORD WORK_STRETCH = 12;

bool IsPrompt(CSpan span);
std::string Describe(CSpan span);

// The verdict on a span in which the program computes; the span is evaluated once. Its figures are in the
// output of a passing test too.
#define CHECK_PROMPT(span)                               \
    do {                                                 \
        const CSpan span_ = (span);                      \
        MESSAGE(Describe(span_));                        \
        CHECK_MESSAGE(IsPrompt(span_), Describe(span_)); \
    } while (false)

// The CPU time that the threads of a process have spent, sampled: a thread's time stays counted after it
// ends.
class CProgramWork {
public:
    explicit CProgramWork(DWORD dwProcessId) : m_dwProcessId(dwProcessId) {}

    // In milliseconds since the first sample; never less than the sample before.
    DWORD Sample();

private:
    // Times in 100 ns.
    struct Thread {
        DWORD dwThreadId;
        CAutoHandle hThread;
        std::optional<ULONGLONG> ullBefore;  // what it had spent before the first sample, once known
        ULONGLONG ullMost = 0;
    };

    DWORD m_dwProcessId;
    std::vector<Thread> m_threads;
    std::optional<ULONGLONG> m_ullStart;  // when the first sample was taken
};

class CAnswerWatch {
public:
    explicit CAnswerWatch(HWND hwnd);
    ~CAnswerWatch();

    CAnswerWatch(const CAnswerWatch&) = delete;
    CAnswerWatch& operator=(const CAnswerWatch&) = delete;

    // Counting the span that is still going on. Watching ends with the window.
    DWORD LongestSilence() const;  // in wall milliseconds: for a wait of the program's own
    CSpan Worst() const;           // the span nearest its bound (CHECK_PROMPT): for a span of work

private:
    static unsigned Run(CAnswerWatch* pThis);
    bool AwaitAnswer(LPARAM nProbe) const;
    void Answered(bool fWatching);
    CSpan Current() const;  // under the lock

    using CAutoHook = CAutoClose<HHOOK, UnhookWindowsHookEx>;

    HWND m_hwnd;
    UINT m_uProbe;
    mutable CProgramWork m_work;
    mutable CCriticalSection m_cs;  // guards m_work and what follows it
    DWORD m_dwLastAnswer;
    DWORD m_dwWorkAtAnswer;
    DWORD m_dwLongest = 0;
    CSpan m_worst;
    bool m_fWatching = true;
    CAutoModule m_hProbe;
    CAutoHook m_hHook;
    CAutoHandle m_hStop;
    CAutoHandle m_hThread;
};

// Asks a dialog to close, as its close box does, and measures the span until its program has ended.
CSpan MeasureClose(const CWindow& dialog, const CProgram& program);
