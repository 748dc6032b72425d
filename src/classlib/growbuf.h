// A heap buffer that grows to the size a system call asks for, and the one loop that repeats such a call.
#pragma once

#include <type_traits>

#include "classlib/common.h"

class CGrowBufBase {
public:
    virtual ~CGrowBufBase() = default;

    CGrowBufBase(const CGrowBufBase&) = delete;
    CGrowBufBase& operator=(const CGrowBufBase&) = delete;

    // Asks for n units; 0 frees the block.
    UINT SetSize(UINT n);

    // A call's in/out size argument: it reads the current size there and writes the size it needs.
    DWORD* SizePtr();

    // The size of the block in units.
    UINT GetSize() { return *SizePtr(); }

    // Enlarges the block to the size asked for. False when it is as before: no need, or the heap refused.
    bool Grow();

    void Free() { Reset(FALSE); }

protected:
    CGrowBufBase(void** ppData, UINT nMult);

    void* Data();

private:
    void Reset(BOOL fFirstTime);

    void** m_ppData;
    UINT m_nMult;  // bytes a unit
    DWORD m_nRequested;
    DWORD m_nAllocated;
};

// A block of T whose size is counted in units of M bytes.
template <class T, UINT M = 1>
class CGrowBuf : public CGrowBufBase {
public:
    CGrowBuf() : CGrowBufBase(&m_pData, M) {}
    ~CGrowBuf() override { Free(); }

    T* Data() { return static_cast<T*>(CGrowBufBase::Data()); }
    operator T*() { return Data(); }
    operator PBYTE() requires(!std::is_same_v<T, BYTE>) { return reinterpret_cast<PBYTE>(Data()); }
    T* operator[](int nIndex) { return Data() + nIndex; }

private:
    void* m_pData;
};

// Repeats a call, which returns a Win32 error code, for as long as it wants more room and a buffer grows.
// The buffers grow between attempts, so the call may take their sizes and blocks in any order.
template <class Call, class... Buffers>
DWORD GrowAndRetry(Call&& call, Buffers&... buffers) {
    (buffers.SizePtr(), ...);
    for (;;) {
        DWORD dwErr = call();
        bool fWantsRoom = dwErr == ERROR_INSUFFICIENT_BUFFER || dwErr == ERROR_MORE_DATA;
        if (!fWantsRoom || (buffers.Grow() + ... + 0) == 0)
            return dwErr;
    }
}
