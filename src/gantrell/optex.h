// A recursive lock for the threads of one process or, given a name, of several. It calls the kernel only to
// wait, and a waiter takes over from an owner that has died.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/common.h"

// The same in every process, of either width, that opens the optex.
struct OPTEXSHARED {
    volatile DWORD dwSpinCount;
    volatile LONG lLockCount;  // the owner's holds plus the waiters
    volatile DWORD dwOwnerThreadId;
    volatile LONG lRecursionCount;
};
static_assert(sizeof(OPTEXSHARED) == 16);

class COptex {
public:
    COptex();
    ~COptex();

    // A null name makes the optex local to the process. A name has at most 87 characters.
    void Initialize(PCWSTR pszName, PSECURITY_DESCRIPTOR psd, DWORD dwSpinCount);

    // The same for code that may show no box: returns the error.
    DWORD TryInitialize(PCWSTR pszName, PSECURITY_DESCRIPTOR psd, DWORD dwSpinCount);

    BOOL IsInitialized() const { return m_fInitialized; }
    BOOL IsProcessLocal() const { return m_hfm.IsInvalid(); }

    void SetSpinCount(DWORD dwSpinCount);

    // FALSE when the time ran out.
    BOOL Enter(DWORD dwMilliseconds = INFINITE);

    // Spins, but never waits.
    BOOL TryEnter();

    void Leave();

private:
    using ObjectName = char[100];

    static bool FormatObjectName(ObjectName& szResult, PCSTR pszPrefix, PCWSTR pszName);
    DWORD CreateLocalObjects(SECURITY_ATTRIBUTES& sa);
    DWORD CreateNamedObjects(SECURITY_ATTRIBUTES& sa, PCWSTR pszName);

    bool TakeOverFrom(DWORD dwOwnerThreadId, DWORD dwThreadId);
    bool WaitForHandOver(DWORD dwMilliseconds);
    bool Withdraw();

    static inline int sm_fUniprocessorHost = -1;

    BOOL m_fInitialized = FALSE;
    CAutoHandle m_hevt;
    CAutoHandle m_hfm;
    OPTEXSHARED* m_psi = nullptr;
};
