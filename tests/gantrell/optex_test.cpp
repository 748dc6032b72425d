#include "classlib/edge.h"
#include "tests/gantrell/sharedview.h"
#include "tests/support/test.h"

namespace {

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
