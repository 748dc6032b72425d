#include "tests/support/answers.h"

#include <tlhelp32.h>

#include <algorithm>

#include "classlib/text.h"
#include "tests/support/wait.h"

namespace {

// How near a span comes to its bound: 1 is at it.
double Closeness(CSpan span) {
    DWORD dwStretched = std::min<ULONGLONG>(span.dwWallMs, ULONGLONG{span.dwWorkMs} * WORK_STRETCH);
    return std::max(double(span.dwWorkMs) / MAX_WORK_MS, double(span.dwWallMs - dwStretched) / MAX_WAIT_MS);
}

ULONGLONG ToTicks(FILETIME ft) {
    return ULARGE_INTEGER{{ft.dwLowDateTime, ft.dwHighDateTime}}.QuadPart;
}

DWORD ProcessOf(HWND hwnd) {
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hwnd, &dwProcessId);
    return dwProcessId;
}

}  // namespace

bool IsPrompt(CSpan span) {
    return Closeness(span) < 1;
}

std::string Describe(CSpan span) {
    return ToNarrow(
        FormatText(L"a span of %u ms in which the program worked %u ms (bounds: work under %u ms, "
                   L"the span under %u ms more than %u times the work)",
                   span.dwWallMs, span.dwWorkMs, MAX_WORK_MS, MAX_WAIT_MS, WORK_STRETCH),
        CP_UTF8);
}

DWORD CProgramWork::Sample() {
    CAutoFile hSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL fMore = hSnapshot.IsValid() && Thread32First(hSnapshot, &entry); fMore;
         fMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != m_dwProcessId)
            continue;
        // An id that is known belongs to a new thread once the old one has ended.
        auto known = std::find_if(m_threads.begin(), m_threads.end(), [&](const Thread& thread) {
            return thread.dwThreadId == entry.th32ThreadID &&
                   WaitForSingleObject(thread.hThread, 0) == WAIT_TIMEOUT;
        });
        if (known != m_threads.end())
            continue;
        if (HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ThreadID))
            m_threads.push_back({entry.th32ThreadID, CAutoHandle(hThread), std::nullopt});
    }

    if (!m_ullStart) {
        FILETIME ftNow;
        GetSystemTimeAsFileTime(&ftNow);
        m_ullStart = ToTicks(ftNow);
    }
    ULONGLONG ullSpent = 0;
    for (Thread& thread : m_threads) {
        // A thread that has ended may report no time any more, so each keeps the most it reported; and one
        // that reported none yet has its time before the first sample still to be told from the rest.
        FILETIME ftCreation, ftExit, ftKernel, ftUser;
        if (GetThreadTimes(thread.hThread, &ftCreation, &ftExit, &ftKernel, &ftUser)) {
            ULONGLONG ullTime = ToTicks(ftKernel) + ToTicks(ftUser);
            if (!thread.ullBefore)
                thread.ullBefore = ToTicks(ftCreation) < *m_ullStart ? ullTime : 0;
            thread.ullMost = std::max(thread.ullMost, ullTime);
        }
        if (thread.ullBefore)
            ullSpent += thread.ullMost - *thread.ullBefore;
    }
    return static_cast<DWORD>(ullSpent / 10'000);
}

CAnswerWatch::CAnswerWatch(HWND hwnd)
    : m_hwnd(hwnd),
      m_uProbe(RegisterWindowMessageW(L"Larkspire answer probe")),
      m_work(ProcessOf(hwnd)),
      m_dwLastAnswer(GetTickCount()),
      m_dwWorkAtAnswer(m_work.Sample()) {
    // The hook lies beside the test; the dialog's process loads it from there.
    std::wstring strProbe(MAX_PATH, L'\0');
    strProbe.resize(GetModuleFileNameW(nullptr, strProbe.data(), MAX_PATH));
    strProbe.replace(strProbe.rfind(L'\\') + 1, strProbe.npos, L"answerprobe.dll");
    m_hProbe = LoadLibraryW(strProbe.c_str());
    Ensure(m_hProbe.IsValid(), L"load " + strProbe);
    auto pfnHook = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(m_hProbe, "ProbeHook")));
    Ensure(pfnHook != nullptr, L"find the probe's hook");
    m_hHook = SetWindowsHookExW(WH_GETMESSAGE, pfnHook, m_hProbe, GetWindowThreadProcessId(hwnd, nullptr));
    Ensure(m_hHook.IsValid(), L"hook the dialog's thread");
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Ensure(m_hStop.IsValid(), L"create an event");
    m_hThread = StartThread<Run>(this);
    Ensure(m_hThread.IsValid(), L"start a thread");
}

CAnswerWatch::~CAnswerWatch() {
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
}

DWORD CAnswerWatch::LongestSilence() const {
    CAutoLock lock(m_cs);
    // Read after the last answer, under the same lock, the clock cannot be behind it.
    return m_fWatching ? std::max(m_dwLongest, GetTickCount() - m_dwLastAnswer) : m_dwLongest;
}

CSpan CAnswerWatch::Worst() const {
    CAutoLock lock(m_cs);
    CSpan current = m_fWatching ? Current() : CSpan{};
    return Closeness(current) > Closeness(m_worst) ? current : m_worst;
}

CSpan CAnswerWatch::Current() const {
    return {GetTickCount() - m_dwLastAnswer, m_work.Sample() - m_dwWorkAtAnswer};
}

void CAnswerWatch::Answered(bool fWatching) {
    CAutoLock lock(m_cs);
    CSpan span = Current();
    m_dwLongest = std::max(m_dwLongest, span.dwWallMs);
    if (Closeness(span) > Closeness(m_worst))
        m_worst = span;
    m_dwLastAnswer += span.dwWallMs;
    m_dwWorkAtAnswer += span.dwWorkMs;
    m_fWatching = fWatching;
}

bool CAnswerWatch::AwaitAnswer(LPARAM nProbe) const {
    for (;;) {
        HANDLE hStop = m_hStop;
        if (MsgWaitForMultipleObjects(1, &hStop, FALSE, 100, QS_POSTMESSAGE) == WAIT_OBJECT_0)
            return false;
        bool fAnswered = false;
        for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
            fAnswered |= msg.message == m_uProbe && msg.lParam == nProbe;
        if (fAnswered)
            return true;
        if (!IsWindow(m_hwnd))
            return false;
    }
}

unsigned CAnswerWatch::Run(CAnswerWatch* pThis) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue that the answers come to
    for (LPARAM nProbe = 1;; ++nProbe) {
        if (!PostMessageW(pThis->m_hwnd, pThis->m_uProbe, GetCurrentThreadId(), nProbe) ||
            !pThis->AwaitAnswer(nProbe))
            break;
        pThis->Answered(true);
        if (WaitForSingleObject(pThis->m_hStop, 100) == WAIT_OBJECT_0)
            break;
    }
    // A window that ends while it does not answer was silent until its end.
    pThis->Answered(false);
    return 0;
}

CSpan MeasureClose(const CWindow& dialog, const CProgram& program) {
    CProgramWork work(program.Id());
    work.Sample();
    DWORD dwStart = GetTickCount();
    Ensure(PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0), L"ask the dialog to close");
    // The figures tell a program that never ends.
    CSpan span;
    while (WaitForSingleObject(program.Handle(), 50) == WAIT_TIMEOUT &&
           GetTickCount() - dwStart < PATIENCE_MS)
        span.dwWorkMs = work.Sample();
    span.dwWallMs = GetTickCount() - dwStart;
    return span;
}
