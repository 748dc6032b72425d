// Memory that ends at a page which faults when touched, so that an overrun cannot go unnoticed.
#pragma once

#include <algorithm>

#include "classlib/byteview.h"
#include "classlib/rounding.h"
#include "tests/support/wait.h"

class CGuardedBlock {
public:
    explicit CGuardedBlock(size_t cb) : m_cb(cb) {
        constexpr size_t PAGE_BYTES = 4096;
        size_t cbUsable = RoundUp(cb + 1, PAGE_BYTES);
        m_pbBase =
            static_cast<BYTE*>(VirtualAlloc(nullptr, cbUsable + PAGE_BYTES, MEM_RESERVE, PAGE_NOACCESS));
        Ensure(m_pbBase && VirtualAlloc(m_pbBase, cbUsable, MEM_COMMIT, PAGE_READWRITE), L"allocate pages");
        m_pb = m_pbBase + cbUsable - cb;
    }

    explicit CGuardedBlock(CByteView contents) : CGuardedBlock(contents.Size()) {
        std::copy_n(contents.Data(), m_cb, m_pb);
    }

    ~CGuardedBlock() { VirtualFree(m_pbBase, 0, MEM_RELEASE); }

    CGuardedBlock(const CGuardedBlock&) = delete;
    CGuardedBlock& operator=(const CGuardedBlock&) = delete;

    BYTE* Data() const { return m_pb; }
    CByteView View() const { return {m_pb, m_cb}; }

private:
    BYTE* m_pbBase;
    BYTE* m_pb;
    size_t m_cb;
};
