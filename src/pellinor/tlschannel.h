// One TLS connection over the chat's transport: its credentials, its handshake and its records.
#pragma once

#include "pellinor/certificates.h"
#include "pellinor/chatstate.h"
#include "pellinor/sspihandle.h"

class CTlsChannel {
public:
    explicit CTlsChannel(ChatState* pscState);

    // A client gets the anonymous credential, and then the one to switch to when it is asked for a
    // certificate.
    bool AcquireAnonymousCredentials();
    bool AcquireCertificateCredentials(const std::wstring& strName, bool fMachineStore, ULONG fCredentialUse);

    // Fails, too, when the client presents a certificate that is not to be trusted.
    bool ServerHandshakeAuth();
    bool ClientHandshakeAuth();

    // "<Anonymous>" without a certificate; empty when the certificate has no common name.
    std::wstring GetPeerCertificateName();

    // The account that the client's certificate maps to, if any.
    std::optional<std::wstring> GetMappedUserName();

    // One thread may send while another receives.
    bool SendEncryptedMessage(std::span<const BYTE> message);
    std::optional<std::wstring> ReceiveEncryptedMessage();

private:
    bool AcquireCredentials(CSspiCredentials& hCred, PCCERT_CONTEXT pCert, ULONG fCredentialUse);
    CAutoCertificate GetPeerCertificate();

    template <class Step>
    bool RunHandshake(PCWSTR pszInTitle, PCWSTR pszOutTitle, Step step);

    bool Send(PCWSTR pszTitle, const void* pv, DWORD cb);
    bool ReceiveMore(PCWSTR pszTitle);

    // Drops the input but for the tail that one of the package's buffers marks as extra.
    void KeepExtra(std::span<const SecBuffer> buffers);

    ChatState* m_pscState;
    CSspiCredentials m_hAnonymousCred;
    CSspiCredentials m_hCertCred;
    CSspiContext m_hContext;

    std::vector<BYTE> m_ioBuffer;  // as large as the package's largest token
    DWORD m_cbIn = 0;              // received and not yet consumed, at the buffer's start
};
