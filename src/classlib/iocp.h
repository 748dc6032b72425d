// One I/O completion port. A failure to create it, associate with it or post to it is a failed assertion.
#pragma once

#include "classlib/common.h"

class CIOCP {
public:
    // A concurrency of 0 means one thread a processor; -1 leaves the port to a later Create.
    explicit CIOCP(int nMaxConcurrency = -1);
    ~CIOCP() noexcept(false);

    CIOCP(const CIOCP&) = delete;
    CIOCP& operator=(const CIOCP&) = delete;

    BOOL Create(int nMaxConcurrency);
    BOOL AssociateHandle(HANDLE h, ULONG_PTR nKey);
    BOOL PostStatus(ULONG_PTR nKey, DWORD cb = 0, OVERLAPPED* po = nullptr);

    // FALSE with *ppo set is a failed I/O; FALSE without it means that no packet came.
    BOOL GetStatus(ULONG_PTR* pnKey, DWORD* pcb, OVERLAPPED** ppo, DWORD dwMilliseconds = INFINITE);

private:
    HANDLE m_hIOCP = nullptr;
};
