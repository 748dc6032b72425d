// Waiting on conditions, never on the clock. The support code fails by throwing, which fails the test.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "classlib/autoclose.h"

// Long enough for an emulated program on a busy machine. Only a failing test waits this long.
inline constexpr DWORD PATIENCE_MS = 45'000;

// Polls until the condition holds; false if it never does.
bool Eventually(const std::function<bool()>& condition, DWORD dwMilliseconds = PATIENCE_MS);

// The same, but throws.
void WaitUntil(const std::wstring& strWhat, const std::function<bool()>& condition);

[[noreturn]] void ThrowTestError(const std::wstring& strWhat);

// Throws, with the thread's last error, unless a step that a test relies on has worked.
void Ensure(bool fOk, const std::wstring& strWhat);

// Runs a function on a thread of its own; joins it, and passes on what it threw, in Join.
class CBackground {
public:
    explicit CBackground(std::function<void()> work);
    ~CBackground();

    bool IsDone() const;
    void Join();

private:
    static unsigned Run(CBackground* pThis);

    std::function<void()> m_work;
    std::exception_ptr m_pException;
    CAutoHandle m_hThread;
};
