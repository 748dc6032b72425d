// Starting a thread, and the lock that threads share.
#pragma once

#include <windows.h>

#include <process.h>

#include "classlib/autoclose.h"
#include "classlib/edge.h"

// Runs Procedure(pArgument) on a new thread and makes its result the exit code. Invalid on failure.
template <auto Procedure, class T>
CAutoHandle StartThread(T* pArgument) {
    struct Entry {
        static unsigned __stdcall Run(void* pv) {
            return AtSystemEdge([pv] { return Procedure(static_cast<T*>(pv)); });
        }
    };
    return CAutoHandle(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Entry::Run, pArgument, 0, nullptr)));
}

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_cs); }
    ~CCriticalSection() { DeleteCriticalSection(&m_cs); }

    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

// Holds anything with Enter and Leave until the end of the scope.
template <class Lock>
class CAutoLock {
public:
    explicit CAutoLock(Lock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CAutoLock() { m_lock.Leave(); }

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    Lock& m_lock;
};
