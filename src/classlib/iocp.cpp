#include "classlib/iocp.h"

CIOCP::CIOCP(int nMaxConcurrency) {
    if (nMaxConcurrency != -1)
        Create(nMaxConcurrency);
}

CIOCP::~CIOCP() noexcept(false) {
    if (m_hIOCP)
        VERIFY(CloseHandle(m_hIOCP));
}

BOOL CIOCP::Create(int nMaxConcurrency) {
    m_hIOCP = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, nMaxConcurrency);
    VERIFY(m_hIOCP != NULL);
    return TRUE;
}

BOOL CIOCP::AssociateHandle(HANDLE h, ULONG_PTR nKey) {
    BOOL fOk = CreateIoCompletionPort(h, m_hIOCP, nKey, 0) == m_hIOCP;
    VERIFY(fOk);
    return fOk;
}

BOOL CIOCP::PostStatus(ULONG_PTR nKey, DWORD cb, OVERLAPPED* po) {
    BOOL fOk = PostQueuedCompletionStatus(m_hIOCP, cb, nKey, po);
    VERIFY(fOk);
    return fOk;
}

BOOL CIOCP::GetStatus(ULONG_PTR* pnKey, DWORD* pcb, OVERLAPPED** ppo, DWORD dwMilliseconds) {
    return GetQueuedCompletionStatus(m_hIOCP, pcb, pnKey, ppo, dwMilliseconds);
}
