#include "standin/sspi.h"

#include <algorithm>
#include <vector>

#include "classlib/autoclose.h"

namespace {

std::vector<SspiPackage>& Packages() {
    static std::vector<SspiPackage> s_packages;
    return s_packages;
}

const SspiPackage* FindPackage(PCWSTR pszName) {
    for (const SspiPackage& package : Packages())
        if (lstrcmpiW(package.pszName, pszName) == 0)
            return &package;
    return nullptr;
}

// A handle is its object's address and a tag for its kind.
template <class T>
constexpr ULONG_PTR HANDLE_TAG = std::is_same_v<T, CSspiContext> ? 0x43545854 : 0x43524544;

template <class T>
SecHandle ToHandle(std::unique_ptr<T> p) {
    return {reinterpret_cast<ULONG_PTR>(p.release()), HANDLE_TAG<T>};
}

template <class T>
T* FromHandle(const SecHandle* ph) {
    return ph && ph->dwUpper == HANDLE_TAG<T> ? reinterpret_cast<T*>(ph->dwLower) : nullptr;
}

template <class T>
SECURITY_STATUS Destroy(const SecHandle* ph) {
    std::unique_ptr<T> p(FromHandle<T>(ph));
    return p ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

template <class Method, class... Arguments>
SECURITY_STATUS Call(PCtxtHandle phContext, Method pfnMethod, Arguments... arguments) {
    auto* pContext = FromHandle<CSspiContext>(phContext);
    return pContext ? (pContext->*pfnMethod)(arguments...) : SEC_E_INVALID_HANDLE;
}

SECURITY_STATUS RunStep(bool fServer, PCtxtHandle phContext, PCtxtHandle phNewContext,
                        const HandshakeStep& step) {
    if (phContext) {
        if (phNewContext)
            *phNewContext = *phContext;
        return Call(phContext, &CSspiContext::Step, step);
    }
    std::unique_ptr<CSspiContext> pContext = step.credential.NewContext(fServer);
    SECURITY_STATUS ss = pContext ? pContext->Step(step) : SEC_E_NO_CREDENTIALS;
    if (SUCCEEDED(ss))
        *phNewContext = ToHandle(std::move(pContext));
    return ss;
}

}  // namespace

CPackageRegistration::CPackageRegistration(const SspiPackage& package) {
    Packages().push_back(package);
}

PSecBuffer FindBuffer(PSecBufferDesc pDesc, ULONG nType) {
    for (ULONG n = 0; pDesc && n < pDesc->cBuffers; n++)
        if (pDesc->pBuffers[n].BufferType == nType)
            return &pDesc->pBuffers[n];
    return nullptr;
}

SECURITY_STATUS PutOutputToken(const HandshakeStep& step, std::span<const BYTE> token) {
    PSecBuffer pBuffer = FindBuffer(step.pOutput, SECBUFFER_TOKEN);
    if (!pBuffer)
        return SEC_E_INVALID_TOKEN;
    if (step.fRequested & ISC_REQ_ALLOCATE_MEMORY)
        pBuffer->pvBuffer = token.empty() ? nullptr : LocalAlloc(LMEM_FIXED, token.size());
    else if (pBuffer->cbBuffer < token.size())
        return SEC_E_BUFFER_TOO_SMALL;
    pBuffer->cbBuffer = token.size();
    std::ranges::copy(token, static_cast<BYTE*>(pBuffer->pvBuffer));
    return SEC_E_OK;
}

STANDIN SECURITY_STATUS WINAPI Standin_QuerySecurityPackageInfoW(PWSTR pszPackage, PSecPkgInfoW* ppInfo) {
    const SspiPackage* pPackage = FindPackage(pszPackage);
    if (!pPackage)
        return SEC_E_SECPKG_NOT_FOUND;
    *ppInfo = static_cast<PSecPkgInfoW>(LocalAlloc(LPTR, sizeof **ppInfo));
    (*ppInfo)->cbMaxToken = pPackage->cbMaxToken;
    (*ppInfo)->Name = (*ppInfo)->Comment = const_cast<PWSTR>(pPackage->pszName);
    return SEC_E_OK;
}

STANDIN SECURITY_STATUS WINAPI Standin_FreeContextBuffer(void* pv) {
    LocalFree(pv);
    return SEC_E_OK;
}

STANDIN SECURITY_STATUS WINAPI Standin_AcquireCredentialsHandleW(PWSTR, PWSTR pszPackage, ULONG fUse, void*,
                                                                 void* pvAuthData, SEC_GET_KEY_FN, void*,
                                                                 PCredHandle phCred, PTimeStamp) {
    const SspiPackage* pPackage = FindPackage(pszPackage);
    if (!pPackage)
        return SEC_E_SECPKG_NOT_FOUND;
    std::unique_ptr<CSspiCredential> pCredential;
    SECURITY_STATUS ss = pPackage->pfnAcquire(pPackage->pszName, fUse, pvAuthData, pCredential);
    if (ss == SEC_E_OK)
        *phCred = ToHandle(std::move(pCredential));
    return ss;
}

STANDIN SECURITY_STATUS WINAPI Standin_FreeCredentialsHandle(PCredHandle phCred) {
    return Destroy<CSspiCredential>(phCred);
}

STANDIN SECURITY_STATUS WINAPI Standin_InitializeSecurityContextW(PCredHandle phCred, PCtxtHandle phContext,
                                                                  PWSTR pszTarget, ULONG fRequested, ULONG,
                                                                  ULONG, PSecBufferDesc pInput, ULONG,
                                                                  PCtxtHandle phNewContext,
                                                                  PSecBufferDesc pOutput, ULONG* pfGranted,
                                                                  PTimeStamp) {
    auto* pCredential = FromHandle<CSspiCredential>(phCred);
    if (!pCredential)
        return SEC_E_INVALID_HANDLE;
    return RunStep(false, phContext, phNewContext,
                   {*pCredential, pszTarget, fRequested, pInput, pOutput, *pfGranted});
}

STANDIN SECURITY_STATUS WINAPI Standin_AcceptSecurityContext(PCredHandle phCred, PCtxtHandle phContext,
                                                             PSecBufferDesc pInput, ULONG fRequested, ULONG,
                                                             PCtxtHandle phNewContext, PSecBufferDesc pOutput,
                                                             ULONG* pfGranted, PTimeStamp) {
    auto* pCredential = FromHandle<CSspiCredential>(phCred);
    if (!pCredential)
        return SEC_E_INVALID_HANDLE;
    return RunStep(true, phContext, phNewContext,
                   {*pCredential, nullptr, fRequested, pInput, pOutput, *pfGranted});
}

STANDIN SECURITY_STATUS WINAPI Standin_DeleteSecurityContext(PCtxtHandle phContext) {
    return Destroy<CSspiContext>(phContext);
}

STANDIN SECURITY_STATUS WINAPI Standin_QueryContextAttributesW(PCtxtHandle phContext, ULONG nAttribute,
                                                               void* pv) {
    return Call(phContext, &CSspiContext::Query, nAttribute, pv);
}

STANDIN SECURITY_STATUS WINAPI Standin_EncryptMessage(PCtxtHandle phContext, ULONG, PSecBufferDesc pMessage,
                                                      ULONG) {
    return Call(phContext, &CSspiContext::Encrypt, pMessage);
}

STANDIN SECURITY_STATUS WINAPI Standin_DecryptMessage(PCtxtHandle phContext, PSecBufferDesc pMessage, ULONG,
                                                      ULONG*) {
    return Call(phContext, &CSspiContext::Decrypt, pMessage);
}

STANDIN SECURITY_STATUS WINAPI Standin_MakeSignature(PCtxtHandle phContext, ULONG, PSecBufferDesc pMessage,
                                                     ULONG) {
    return Call(phContext, &CSspiContext::Sign, pMessage);
}

STANDIN SECURITY_STATUS WINAPI Standin_VerifySignature(PCtxtHandle phContext, PSecBufferDesc pMessage, ULONG,
                                                       ULONG*) {
    return Call(phContext, &CSspiContext::Verify, pMessage);
}

STANDIN SECURITY_STATUS WINAPI Standin_QuerySecurityContextToken(PCtxtHandle phContext, HANDLE* phToken) {
    return Call(phContext, &CSspiContext::OpenClientToken, phToken);
}

STANDIN SECURITY_STATUS WINAPI Standin_ImpersonateSecurityContext(PCtxtHandle phContext) {
    CAutoHandle hToken;
    if (SECURITY_STATUS ss = Standin_QuerySecurityContextToken(phContext, hToken.Receive()))
        return ss;
    return SetThreadToken(nullptr, hToken) ? SEC_E_OK : SEC_E_NO_IMPERSONATION;
}

STANDIN SECURITY_STATUS WINAPI Standin_RevertSecurityContext(PCtxtHandle phContext) {
    return FromHandle<CSspiContext>(phContext) && RevertToSelf() ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}
