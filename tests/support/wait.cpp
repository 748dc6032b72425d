#include "tests/support/wait.h"

#include <stdexcept>
#include <utility>

#include "classlib/text.h"
#include "classlib/thread.h"

bool Eventually(const std::function<bool()>& condition, DWORD dwMilliseconds) {
    for (DWORD dwStart = GetTickCount(); !condition(); Sleep(10)) {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
    }
    return true;
}

void WaitUntil(const std::wstring& strWhat, const std::function<bool()>& condition) {
    if (!Eventually(condition))
        ThrowTestError(L"gave up waiting until " + strWhat);
}

void ThrowTestError(const std::wstring& strWhat) {
    throw std::runtime_error(ToNarrow(strWhat, CP_UTF8));
}

void Ensure(bool fOk, const std::wstring& strWhat) {
    if (DWORD dwErr = GetLastError(); !fOk)
        ThrowTestError(FormatText(L"could not %s (last error %u)", strWhat.c_str(), dwErr));
}

CBackground::CBackground(std::function<void()> work)
    : m_work(std::move(work)), m_hThread(StartThread<Run>(this)) {
    Ensure(m_hThread.IsValid(), L"start a thread");
}

CBackground::~CBackground() {
    // Only a test that has already failed leaves its thread stuck, and its report matters more.
    if (WaitForSingleObject(m_hThread, PATIENCE_MS) == WAIT_TIMEOUT)
        TerminateThread(m_hThread, 1);
}

bool CBackground::IsDone() const {
    return WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0;
}

void CBackground::Join() {
    Ensure(WaitForSingleObject(m_hThread, PATIENCE_MS) == WAIT_OBJECT_0, L"join a thread");
    if (m_pException)
        std::rethrow_exception(std::exchange(m_pException, nullptr));
}

unsigned CBackground::Run(CBackground* pThis) {
    try {
        pThis->m_work();
    } catch (...) {
        pThis->m_pException = std::current_exception();
    }
    return 0;
}
