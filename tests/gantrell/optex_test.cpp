#include <intrin.h>

#include <algorithm>

#include "classlib/edge.h"
#include "tests/gantrell/sharedview.h"
#include "tests/support/test.h"

namespace {

// Single-steps the thread that calls Run and holds it after the first instruction at which a condition holds.
// Released, it steps on to its next call into system code or the end of the work, and runs freely from there.
class CStallPoint {
public:
    explicit CStallPoint(std::function<bool()> isReached)
        : m_isReached(std::move(isReached)),
          m_hmod(GetModuleHandleW(nullptr)),
          m_pvHandler(AddVectoredExceptionHandler(TRUE, OnStep)) {
        s_pActive = this;
    }

    ~CStallPoint() {
        SetEvent(m_hevtRelease);
        RemoveVectoredExceptionHandler(m_pvHandler);
    }

    void Run(const std::function<void()>& work) {
        __writeeflags(__readeflags() | TRAP_FLAG);
        work();
        m_state = DONE;
        SetEvent(m_hevtPast);
    }

    void WaitUntilHeld() const {
        Ensure(WaitForSingleObject(m_hevtHeld, PATIENCE_MS) == WAIT_OBJECT_0, L"reach the point");
    }

    void ReleaseAndWaitUntilPast() const {
        SetEvent(m_hevtRelease);
        Ensure(WaitForSingleObject(m_hevtPast, PATIENCE_MS) == WAIT_OBJECT_0, L"get past the point");
    }

private:
    static constexpr DWORD TRAP_FLAG = 0x100;
    enum State { BEFORE, HELD, PAST, DONE };

    static LONG CALLBACK OnStep(EXCEPTION_POINTERS* pep) {
        if (pep->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP)
            return EXCEPTION_CONTINUE_SEARCH;

        CStallPoint& self = *s_pActive;
        if (self.m_state == BEFORE && self.m_isReached()) {
            self.m_state = HELD;
            SetEvent(self.m_hevtHeld);
            WaitForSingleObject(self.m_hevtRelease, PATIENCE_MS);
            self.m_state = PAST;
        } else if (self.m_state == PAST) {
            MEMORY_BASIC_INFORMATION mbi;
            VirtualQuery(pep->ExceptionRecord->ExceptionAddress, &mbi, sizeof mbi);
            if (mbi.AllocationBase != self.m_hmod) {
                self.m_state = DONE;
                SetEvent(self.m_hevtPast);
            }
        }
        if (self.m_state != DONE)
            pep->ContextRecord->EFlags |= TRAP_FLAG;
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline CStallPoint* s_pActive;

    std::function<bool()> m_isReached;
    HMODULE m_hmod;
    volatile State m_state = BEFORE;
    CAutoHandle m_hevtHeld{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CAutoHandle m_hevtRelease{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CAutoHandle m_hevtPast{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    void* m_pvHandler;
};

const std::wstring PEER = BuildPath(L"bin\\optexpeer.exe");

bool CanAnotherThreadEnter(COptex& optex) {
    bool fEntered = false;
    CBackground([&] {
        if ((fEntered = optex.TryEnter()))
            optex.Leave();
    }).Join();
    return fEntered;
}

}  // namespace

TEST_CASE("an optex is free only after as many leaves as enters, and only its owner may leave") {
    COptex optex;
    optex.Initialize(nullptr, nullptr, 10);
    CHECK(optex.IsProcessLocal());
    for (int n = 0; n < 3; n++)
        optex.Enter();
    for (int n = 0; n < 3; n++) {
        CHECK(!CanAnotherThreadEnter(optex));
        optex.Leave();
    }
    CHECK(CanAnotherThreadEnter(optex));
    CHECK(!CatchAll([&] { optex.Leave(); }));
}

TEST_CASE("an optex's name has at most 87 characters") {
    CHECK(COptex().TryInitialize(std::wstring(87, L'n').c_str(), nullptr, 0) == NO_ERROR);
    CHECK(COptex().TryInitialize(std::wstring(88, L'n').c_str(), nullptr, 0) == ERROR_FILENAME_EXCED_RANGE);
}

SYSTEM_TEST("the optex keeps a count exact under the threads of several processes") {
    auto pTally = MapShared<Tally>(L"Tally");
    auto pRecord = MapShared<OPTEXSHARED>(L"Optex_MMF_Test");
    std::vector<CProgram> peers;
    for (int n = 0; n < PEERS; n++)
        peers.emplace_back(PEER, L"count");
    for (const CProgram& peer : peers)
        CHECK(peer.WaitForExit() == 0);
    CHECK(LONG{pTally->nCount} == PEERS * PEER_THREADS * PEER_INCREMENTS);
    CHECK(DWORD{pTally->dwLongestWaitMs} < HANDOVER_LIMIT_MS);
    CHECK(LONG{pRecord->lLockCount} == 0);
}

SYSTEM_TEST("a live owner keeps the optex, and a dead one loses it") {
    COptex optex;
    optex.Initialize(TEST_OPTEX, nullptr, 100);
    auto pRecord = MapShared<OPTEXSHARED>(L"Optex_MMF_Test");
    CProgram owner(PEER, L"hold");
    WaitUntil(L"the peer's holds", [&] { return pRecord->lRecursionCount == 2; });

    CHECK(!optex.Enter(500));
    CHECK(LONG{pRecord->lLockCount} == 2);

    CBackground waiter([&] {
        optex.Enter();
        optex.Leave();
    });
    WaitUntil(L"the waiter", [&] { return pRecord->lLockCount == 3; });
    TerminateProcess(owner.Handle(), 1);
    REQUIRE(optex.Enter(PATIENCE_MS));
    optex.Leave();
    waiter.Join();
    CHECK(LONG{pRecord->lLockCount} == 0);

    // A thread that died before it could write its id.
    pRecord->lLockCount = 1;
    for (int n = 0; n < 2; n++) {
        REQUIRE(optex.Enter(PATIENCE_MS));
        CHECK(!CanAnotherThreadEnter(optex));
        optex.Leave();
    }
}

SYSTEM_TEST("a thread held between taking the count and naming itself owner does not share the optex") {
    COptex optex;
    optex.Initialize(TEST_OPTEX, nullptr, 0);
    auto pRecord = MapShared<OPTEXSHARED>(L"Optex_MMF_Test");
    volatile LONG nInside = 0, nMostInside = 0;
    auto enter = [&] {
        optex.Enter();
        LONG n = InterlockedIncrement(&nInside);
        nMostInside = std::max(LONG{nMostInside}, n);
    };
    auto leave = [&] {
        InterlockedDecrement(&nInside);
        return CatchAll([&] { optex.Leave(); });
    };

    CStallPoint stall([&] { return pRecord->lLockCount == 1 && pRecord->dwOwnerThreadId == 0; });
    bool fLateLeft = false;
    CBackground late([&] {
        stall.Run(enter);
        fLateLeft = leave();
    });
    stall.WaitUntilHeld();
    enter();  // the waiter gives up on the owner that never names itself
    stall.ReleaseAndWaitUntilPast();
    CHECK(nMostInside == 1);
    CHECK(leave());
    late.Join();
    CHECK(fLateLeft);
    CHECK(nMostInside == 1);
    CHECK(LONG{pRecord->lLockCount} == 0);
}
