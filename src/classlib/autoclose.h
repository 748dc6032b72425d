// Owns one handle-like value and releases it on every path, without disturbing the thread's last error.
#pragma once

#include <windows.h>

#include <utility>

// tInvalid is an integer because INVALID_HANDLE_VALUE cannot be a template argument.
template <class T, auto pfnClose, INT_PTR tInvalid = 0>
class CAutoClose {
public:
    CAutoClose() = default;
    explicit CAutoClose(T h) : m_h(h) {}
    CAutoClose(CAutoClose&& other) noexcept : m_h(other.Detach()) {}
    ~CAutoClose() { Close(); }

    CAutoClose& operator=(CAutoClose&& other) noexcept {
        *this = other.Detach();
        return *this;
    }

    T operator=(T h) {
        Close();
        return m_h = h;
    }

    // Two holders of one value would close it twice.
    CAutoClose(const CAutoClose&) = delete;
    CAutoClose& operator=(const CAutoClose&) = delete;

    operator T() const { return m_h; }
    T operator->() const { return m_h; }

    bool IsValid() const { return m_h != Invalid(); }
    bool IsInvalid() const { return !IsValid(); }

    // For a function that hands the value back through a pointer.
    T* Receive() {
        Close();
        return &m_h;
    }

    // Gives up ownership.
    T Detach() { return std::exchange(m_h, Invalid()); }

    void Close() {
        if (IsInvalid())
            return;
        DWORD dwErr = GetLastError();
        pfnClose(Detach());
        SetLastError(dwErr);
    }

private:
    static T Invalid() { return reinterpret_cast<T>(tInvalid); }

    T m_h = Invalid();
};

using CAutoHandle = CAutoClose<HANDLE, CloseHandle>;
using CAutoFile = CAutoClose<HANDLE, CloseHandle, -1>;  // files and pipes fail with INVALID_HANDLE_VALUE
using CAutoServiceHandle = CAutoClose<SC_HANDLE, CloseServiceHandle>;
using CAutoRegKey = CAutoClose<HKEY, RegCloseKey>;
using CAutoModule = CAutoClose<HMODULE, FreeLibrary>;
using CAutoSid = CAutoClose<PSID, FreeSid>;

// A block from LocalAlloc; T is its pointer type.
template <class T>
using CAutoLocal = CAutoClose<T, LocalFree>;

inline void ReleaseInterface(IUnknown* punk) {
    punk->Release();
}

// One reference to a COM object.
template <class Interface>
using CAutoInterface = CAutoClose<Interface*, ReleaseInterface>;
