#include "classlib/growbuf.h"

CGrowBufBase::CGrowBufBase(void** ppData, UINT nMult) : m_ppData(ppData), m_nMult(nMult) {
    Reset(TRUE);
}

void CGrowBufBase::Reset(BOOL fFirstTime) {
    if (!fFirstTime && *m_ppData)
        HeapFree(GetProcessHeap(), 0, *m_ppData);
    *m_ppData = nullptr;
    m_nRequested = m_nAllocated = 0;
}

UINT CGrowBufBase::SetSize(UINT n) {
    if (n == 0) {
        Free();
    } else {
        m_nRequested = n;
        Grow();
    }
    return m_nRequested;
}

bool CGrowBufBase::Grow() {
    if (m_nRequested <= m_nAllocated || m_nRequested > MAXDWORD / m_nMult)
        return false;

    SIZE_T cb = m_nRequested * m_nMult;
    HANDLE hHeap = GetProcessHeap();
    void* pv = *m_ppData ? HeapReAlloc(hHeap, 0, *m_ppData, cb) : HeapAlloc(hHeap, 0, cb);
    if (!pv)
        return false;

    *m_ppData = pv;
    m_nAllocated = m_nRequested;
    return true;
}

DWORD* CGrowBufBase::SizePtr() {
    Grow();
    m_nRequested = m_nAllocated;
    return &m_nRequested;
}

void* CGrowBufBase::Data() {
    Grow();
    return *m_ppData;
}
