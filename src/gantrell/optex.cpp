#include "gantrell/optex.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// How often a waiter looks whether the owner still lives.
constexpr DWORD POLL_MS = 100;

// A lock is held without an owner for a few instructions. After this long, the thread has died among them.
constexpr DWORD OWNERLESS_LIMIT_MS = 3000;

// Anyone can write the shared record, and a wild count would spin for minutes.
constexpr DWORD MAX_SPIN_COUNT = 1'000'000;

volatile LONG* AsLong(volatile DWORD& dw) {
    return reinterpret_cast<volatile LONG*>(&dw);
}

// A thread that may not be opened is alive.
bool HasEnded(DWORD dwThreadId) {
    CAutoHandle hThread(OpenThread(SYNCHRONIZE, FALSE, dwThreadId));
    if (hThread.IsInvalid())
        return GetLastError() == ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0;
}

}  // namespace

COptex::COptex() {
    if (sm_fUniprocessorHost == -1) {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        sm_fUniprocessorHost = si.dwNumberOfProcessors == 1;
    }
}

COptex::~COptex() {
    if (!m_psi)
        return;

    if (IsProcessLocal()) {
        if (m_psi->dwOwnerThreadId != 0)
            DebugBreak();
        delete m_psi;
    } else {
        // Another process may have planted the id, and must not bring this one down by it.
        if (IsDebuggerPresent() && m_psi->dwOwnerThreadId == GetCurrentThreadId())
            DebugBreak();
        UnmapViewOfFile(m_psi);
    }
}

void COptex::Initialize(PCWSTR pszName, PSECURITY_DESCRIPTOR psd, DWORD dwSpinCount) {
    TryInitialize(pszName, psd, dwSpinCount);
    VERIFY(m_hevt != NULL);
    if (pszName)
        VERIFY(m_hfm != NULL);
    VERIFY(m_psi != NULL);
}

DWORD COptex::TryInitialize(PCWSTR pszName, PSECURITY_DESCRIPTOR psd, DWORD dwSpinCount) {
    VERIFY(!IsInitialized());
    SECURITY_ATTRIBUTES sa{sizeof sa, psd, FALSE};
    if (DWORD dwErr = pszName ? CreateNamedObjects(sa, pszName) : CreateLocalObjects(sa))
        return dwErr;

    m_fInitialized = TRUE;
    SetSpinCount(dwSpinCount);
    return NO_ERROR;
}

bool COptex::FormatObjectName(ObjectName& szResult, PCSTR pszPrefix, PCWSTR pszName) {
    int cch = _snprintf(szResult, sizeof szResult, "%s%S", pszPrefix, pszName);
    return cch >= 0 && cch < static_cast<int>(sizeof szResult);
}

DWORD COptex::CreateLocalObjects(SECURITY_ATTRIBUTES& sa) {
    m_hevt = CreateEventA(&sa, FALSE, FALSE, nullptr);
    if (m_hevt.IsInvalid())
        return GetLastError();
    m_psi = new (std::nothrow) OPTEXSHARED{};
    return m_psi ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD COptex::CreateNamedObjects(SECURITY_ATTRIBUTES& sa, PCWSTR pszName) {
    ObjectName szEvent, szMapping;
    if (!FormatObjectName(szEvent, "Optex_Event_", pszName) ||
        !FormatObjectName(szMapping, "Optex_MMF_", pszName))
        return ERROR_FILENAME_EXCED_RANGE;

    m_hevt = CreateEventA(&sa, FALSE, FALSE, szEvent);
    if (m_hevt.IsInvalid())
        return GetLastError();
    m_hfm = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, sizeof *m_psi, szMapping);
    if (m_hfm.IsInvalid())
        return GetLastError();
    m_psi = static_cast<OPTEXSHARED*>(MapViewOfFile(m_hfm, FILE_MAP_WRITE, 0, 0, 0));
    return ErrorOf(m_psi != nullptr);
}

void COptex::SetSpinCount(DWORD dwSpinCount) {
    VERIFY(IsInitialized());
    if (!sm_fUniprocessorHost)
        InterlockedExchange(AsLong(m_psi->dwSpinCount), dwSpinCount);
}

BOOL COptex::TryEnter() {
    VERIFY(IsInitialized());
    DWORD dwThreadId = GetCurrentThreadId();
    DWORD dwSpinsLeft = std::min(DWORD{m_psi->dwSpinCount}, MAX_SPIN_COUNT);
    do {
        if (InterlockedCompareExchange(&m_psi->lLockCount, 1, 0) == 0) {
            if (TakeOverFrom(0, dwThreadId))
                return TRUE;
            InterlockedDecrement(&m_psi->lLockCount);  // a waiter found it ownerless too long, and took it
        } else if (m_psi->dwOwnerThreadId == dwThreadId) {
            InterlockedIncrement(&m_psi->lLockCount);
            m_psi->lRecursionCount = m_psi->lRecursionCount + 1;
            return TRUE;
        }
    } while (dwSpinsLeft-- > 0);
    return FALSE;
}

BOOL COptex::Enter(DWORD dwMilliseconds) {
    if (TryEnter())
        return TRUE;
    // Late, the place in the count is a waiter's.
    if (InterlockedIncrement(&m_psi->lLockCount) == 1 && TakeOverFrom(0, GetCurrentThreadId()))
        return TRUE;
    return WaitForHandOver(dwMilliseconds) || (!Withdraw() && WaitForHandOver(POLL_MS));
}

bool COptex::WaitForHandOver(DWORD dwMilliseconds) {
    DWORD dwThreadId = GetCurrentThreadId();
    DWORD dwOwnerlessMs = 0;
    for (DWORD dwStart = GetTickCount();
         dwMilliseconds == INFINITE || GetTickCount() - dwStart < dwMilliseconds;) {
        if (WaitForSingleObject(m_hevt, POLL_MS) == WAIT_OBJECT_0) {
            if (TakeOverFrom(0, dwThreadId))
                return true;
            continue;
        }

        DWORD dwOwner = m_psi->dwOwnerThreadId;
        dwOwnerlessMs = dwOwner ? 0 : dwOwnerlessMs + POLL_MS;
        bool fAbandoned = dwOwner ? HasEnded(dwOwner) : dwOwnerlessMs >= OWNERLESS_LIMIT_MS;
        if (fAbandoned && TakeOverFrom(dwOwner, dwThreadId))
            return true;
    }
    return false;
}

// The count is taken first and the owner only then, so a waiter may find a live thread between the two and
// take it for dead. Owning is changing the owner from the one seen: of all that try at once, the late thread
// among them, one succeeds. Its place in the count becomes its hold.
bool COptex::TakeOverFrom(DWORD dwOwnerThreadId, DWORD dwThreadId) {
    LONG lOwner = dwOwnerThreadId;
    if (InterlockedCompareExchange(AsLong(m_psi->dwOwnerThreadId), dwThreadId, lOwner) != lOwner)
        return false;

    LONG lAbandonedHolds = m_psi->lRecursionCount;
    m_psi->lRecursionCount = 1;
    if (lAbandonedHolds > 0 && lAbandonedHolds < m_psi->lLockCount)
        InterlockedExchangeAdd(&m_psi->lLockCount, -lAbandonedHolds);
    return true;
}

// Takes a waiter out of the count, unless it is the only one there: the lock is then on its way to it.
// A place that is never given back does no harm beyond sending later callers through the event.
bool COptex::Withdraw() {
    for (LONG lCount; (lCount = m_psi->lLockCount) > 1;) {
        if (InterlockedCompareExchange(&m_psi->lLockCount, lCount - 1, lCount) == lCount)
            return true;
    }
    return false;
}

void COptex::Leave() {
    VERIFY(IsInitialized());
    if (m_psi->dwOwnerThreadId != GetCurrentThreadId())
        return DebugBreak();

    LONG lHoldsLeft = m_psi->lRecursionCount - 1;
    m_psi->lRecursionCount = lHoldsLeft;
    if (lHoldsLeft > 0) {
        InterlockedDecrement(&m_psi->lLockCount);
        return;
    }

    m_psi->dwOwnerThreadId = 0;
    if (InterlockedDecrement(&m_psi->lLockCount) > 0)
        SetEvent(m_hevt);
}
