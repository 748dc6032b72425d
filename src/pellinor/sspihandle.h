// Owns a security context or a credential, whose handles are too wide for CAutoClose.
#pragma once

#include <windows.h>

#define SECURITY_WIN32
#include <security.h>

template <auto pfnRelease>
class CSspiHandle {
public:
    CSspiHandle() = default;
    ~CSspiHandle() { Close(); }

    CSspiHandle(const CSspiHandle&) = delete;
    CSspiHandle& operator=(const CSspiHandle&) = delete;

    // Null while empty, which is how the first step of a handshake is told from the others.
    SecHandle* Get() { return m_h.dwLower || m_h.dwUpper ? &m_h : nullptr; }

    // For the call that creates or updates the handle.
    SecHandle* Slot() { return &m_h; }

    void Close() {
        if (Get())
            pfnRelease(&m_h);
        m_h = {};
    }

private:
    SecHandle m_h{};
};

using CSspiContext = CSspiHandle<DeleteSecurityContext>;
using CSspiCredentials = CSspiHandle<FreeCredentialsHandle>;
