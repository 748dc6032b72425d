// A named mapping as any other process could open it, and the tests' own optex.
#pragma once

#include "gantrell/optex.h"
#include "tests/support/wait.h"

template <class T>
CAutoClose<T*, UnmapViewOfFile> MapShared(PCWSTR pszName) {
    CAutoHandle hfm(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(T), pszName));
    void* pv = MapViewOfFile(hfm, FILE_MAP_WRITE, 0, 0, 0);
    Ensure(pv, L"map the shared memory");
    hfm.Detach();  // the name lives only as long as a handle
    return CAutoClose<T*, UnmapViewOfFile>(static_cast<T*>(pv));
}

inline constexpr WCHAR TEST_OPTEX[] = L"Test";
inline constexpr int PEERS = 3;
inline constexpr int PEER_THREADS = 3;
inline constexpr int PEER_INCREMENTS = 2000;

// A waiter that misses its wake-up gets the optex only when it takes the ownerless lock for abandoned, after
// 3 s.
inline constexpr DWORD HANDOVER_LIMIT_MS = 1500;

struct Tally {
    volatile LONG nReady;
    volatile LONG nCount;
    volatile DWORD dwLongestWaitMs;
};
