// The SSPI entry points dispatch to a provider: a package makes credentials, and a credential makes contexts.
// A provider announces itself with a static CPackageRegistration.
#pragma once

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

#include <memory>
#include <span>

#include "standin/standin.h"

class CSspiCredential;

// The arguments of one call of InitializeSecurityContext or AcceptSecurityContext.
struct HandshakeStep {
    CSspiCredential& credential;
    PCWSTR pszTarget;  // may be null
    ULONG fRequested;
    PSecBufferDesc pInput;  // may be null
    PSecBufferDesc pOutput;
    ULONG& fGranted;
};

class CSspiContext {
public:
    virtual ~CSspiContext() = default;

    virtual SECURITY_STATUS Step(const HandshakeStep& step) = 0;
    virtual SECURITY_STATUS Query(ULONG nAttribute, void* pv) = 0;
    virtual SECURITY_STATUS Encrypt(PSecBufferDesc pMessage) = 0;
    virtual SECURITY_STATUS Decrypt(PSecBufferDesc pMessage) = 0;
    virtual SECURITY_STATUS Sign(PSecBufferDesc) { return SEC_E_UNSUPPORTED_FUNCTION; }
    virtual SECURITY_STATUS Verify(PSecBufferDesc) { return SEC_E_UNSUPPORTED_FUNCTION; }

    // A new handle to the client's token, which ImpersonateSecurityContext uses too.
    virtual SECURITY_STATUS OpenClientToken(HANDLE*) { return SEC_E_NO_IMPERSONATION; }
};

class CSspiCredential {
public:
    virtual ~CSspiCredential() = default;

    // The context is dropped again when its first step fails, also with SEC_E_INCOMPLETE_MESSAGE.
    virtual std::unique_ptr<CSspiContext> NewContext(bool fServer) = 0;
};

struct SspiPackage {
    PCWSTR pszName;
    ULONG cbMaxToken;
    SECURITY_STATUS(*pfnAcquire)
    (PCWSTR pszPackage, ULONG fUse, void* pvAuthData, std::unique_ptr<CSspiCredential>& pCredential);
};

struct CPackageRegistration {
    explicit CPackageRegistration(const SspiPackage& package);
};

// The first buffer of that type, or null.
PSecBuffer FindBuffer(PSecBufferDesc pDesc, ULONG nType);

// Hands a token to the caller: in a block for FreeContextBuffer if it asked for that, else in its own buffer.
SECURITY_STATUS PutOutputToken(const HandshakeStep& step, std::span<const BYTE> token);
