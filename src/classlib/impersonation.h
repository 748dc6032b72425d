// The calling thread acts as a token's user until the end of the scope, and then as the process again.
#pragma once

#include <windows.h>

class CImpersonation {
public:
    explicit CImpersonation(HANDLE hToken) : m_fActive(ImpersonateLoggedOnUser(hToken)) {}

    ~CImpersonation() {
        if (m_fActive)
            RevertToSelf();
    }

    CImpersonation(const CImpersonation&) = delete;
    CImpersonation& operator=(const CImpersonation&) = delete;

    // When false the thread is still itself, and must do nothing on the user's behalf.
    bool IsActive() const { return m_fActive; }

private:
    bool m_fActive;
};
