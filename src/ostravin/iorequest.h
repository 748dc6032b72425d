// One overlapped transfer with a page-aligned buffer of its own, as unbuffered I/O needs it.
#pragma once

#include <windows.h>

class CIORequest : public OVERLAPPED {
public:
    CIORequest() : OVERLAPPED{} {}

    ~CIORequest() {
        if (m_pvData)
            VirtualFree(m_pvData, 0, MEM_RELEASE);
    }

    CIORequest(const CIORequest&) = delete;
    CIORequest& operator=(const CIORequest&) = delete;

    BOOL AllocBuffer(SIZE_T nSize) {
        m_nBuffSize = nSize;
        m_pvData = VirtualAlloc(nullptr, nSize, MEM_COMMIT, PAGE_READWRITE);
        return m_pvData != nullptr;
    }

    // Each moves the whole buffer: at the offset given, or else at that of the transfer before.
    BOOL Read(HANDLE hDevice, const LARGE_INTEGER* pliOffset = nullptr) {
        SetOffset(pliOffset);
        return ReadFile(hDevice, m_pvData, m_nBuffSize, nullptr, this);
    }

    BOOL Write(HANDLE hDevice, const LARGE_INTEGER* pliOffset = nullptr) {
        SetOffset(pliOffset);
        return WriteFile(hDevice, m_pvData, m_nBuffSize, nullptr, this);
    }

    LONGLONG GetOffset() const { return static_cast<LONGLONG>(OffsetHigh) << 32 | Offset; }

private:
    void SetOffset(const LARGE_INTEGER* pliOffset) {
        if (pliOffset) {
            Offset = pliOffset->LowPart;
            OffsetHigh = pliOffset->HighPart;
        }
    }

    SIZE_T m_nBuffSize = 0;
    PVOID m_pvData = nullptr;
};
