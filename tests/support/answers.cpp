#include "tests/support/answers.h"

#include <algorithm>

#include "classlib/thread.h"
#include "tests/support/wait.h"

CAnswerWatch::CAnswerWatch(HWND hwnd)
    : m_hwnd(hwnd), m_dwLastAnswer(GetTickCount()), m_hThread(StartThread<Run>(this)) {
    Ensure(m_hThread.IsValid(), L"start a thread");
}

CAnswerWatch::~CAnswerWatch() {
    m_fStop = true;
    WaitForSingleObject(m_hThread, INFINITE);
}

DWORD CAnswerWatch::LongestSilence() const {
    DWORD dwLongest = m_dwLongest;
    return m_fWatching ? std::max(dwLongest, GetTickCount() - m_dwLastAnswer) : dwLongest;
}

unsigned CAnswerWatch::Run(CAnswerWatch* pThis) {
    // A short timeout keeps the thread free to stop; a dialog that does not answer is simply asked again.
    while (!pThis->m_fStop && IsWindow(pThis->m_hwnd)) {
        DWORD_PTR nResult;
        if (SendMessageTimeoutW(pThis->m_hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 100, &nResult)) {
            DWORD dwNow = GetTickCount();
            pThis->m_dwLongest = std::max<DWORD>(pThis->m_dwLongest, dwNow - pThis->m_dwLastAnswer);
            pThis->m_dwLastAnswer = dwNow;
            Sleep(100);
        }
    }
    // A window that ends while it does not answer was silent until its end.
    pThis->m_dwLongest = std::max<DWORD>(pThis->m_dwLongest, GetTickCount() - pThis->m_dwLastAnswer);
    pThis->m_fWatching = false;
    return 0;
}

DWORD MeasureClose(const CWindow& dialog, const CProgram& program) {
    DWORD dwStart = GetTickCount();
    Ensure(PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0), L"ask the dialog to close");
    WaitForSingleObject(program.Handle(), PATIENCE_MS);  // the figure tells a program that never ends
    return GetTickCount() - dwStart;
}
