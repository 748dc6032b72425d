// Another process at the tests' optex: "hold" takes it twice and keeps it, "count" adds to the tally under
// it and notes there how long it waited.
#include <algorithm>
#include <list>
#include <string_view>

#include "classlib/thread.h"
#include "tests/gantrell/sharedview.h"

int main(int, char** argv) {
    COptex optex;
    optex.Initialize(TEST_OPTEX, nullptr, 100);
    if (std::string_view(argv[1]) == "hold") {
        optex.Enter();
        optex.Enter();
        Sleep(INFINITE);
    }

    auto pTally = MapShared<Tally>(L"Tally");
    InterlockedIncrement(&pTally->nReady);
    WaitUntil(L"the other peers", [&] { return pTally->nReady == PEERS; });

    std::list<CBackground> threads;
    for (int nThread = 0; nThread < PEER_THREADS; nThread++) {
        threads.emplace_back([&] {
            for (int n = 0; n < PEER_INCREMENTS; n++) {
                DWORD dwAsked = GetTickCount();
                CAutoLock outer(optex);
                pTally->dwLongestWaitMs = std::max(DWORD{pTally->dwLongestWaitMs}, GetTickCount() - dwAsked);
                CAutoLock inner(optex);
                LONG nBefore = pTally->nCount;
                if (n % 16 == 0)
                    Sleep(0);
                pTally->nCount = nBefore + 1;
            }
        });
    }
    for (CBackground& thread : threads)
        thread.Join();
}
