// Marrowick's part of a chat dialog: its settings, its security handles and the user that it runs as.
#pragma once

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

#include "pellinor/chatstate.h"

struct SspiChatState final : ChatState {
    // With a token, which has to outlive the state, every connection runs as that token's user.
    explicit SspiChatState(HANDLE hToken = nullptr);

    void InitControls() override;
    void UpdateIdleControls() override;
    void ReadSettings() override;
    bool SendLine(std::span<const BYTE> line) override;
    void ReleaseSecurity() override;
    bool EstablishSecureConnection() override;
    std::optional<std::wstring> ReceiveLine() override;
    void RunConnection() override;

    const HANDLE m_hToken;
    PCWSTR m_pszPackage = nullptr;
    bool m_fDelegation = false;
    bool m_fEncrypt = false;

    // All zeros while there is none.
    CredHandle m_hCred{};
    CtxtHandle m_hContext{};

private:
    bool AuthenticateClient();
    bool AuthenticateToServer();
};

inline bool IsEmpty(const SecHandle& h) {
    return h.dwLower == 0 && h.dwUpper == 0;
}
