// NTLM, Kerberos and Negotiate. The protocols are Wine's; this adds the calling conventions that it lacks.
//
// Wine has no logon session, so the thread's user logs on afresh to the realm of scripts/with-realm.sh, also
// where Windows would use a delegated ticket. And it drops the client's name, so a client leaves its name in
// the registry, under each token that it makes, for the server that has verified the token.
#include <vector>

#include "classlib/text.h"
#include "standin/identity.h"
#include "standin/sspi.h"

namespace {

constexpr ULONG MAX_TOKEN_SIZE = 12000;
constexpr ULONG KERBEROS_TRAILER_SIZE = 60;  // Wine reports too little

std::string_view TextOf(const SecBuffer& token) {
    return {static_cast<const char*>(token.pvBuffer), token.cbBuffer};
}

CAutoRegKey OpenTokenOwners() {
    return OpenStandinKey(L"Token Owners");
}

std::wstring NameToken(const SecBuffer& token) {
    return std::to_wstring(std::hash<std::string_view>()(TextOf(token)));
}

// The options in an NTLM message; nothing for any other token.
std::optional<DWORD> ReadNtlmOptions(const SecBuffer& token) {
    constexpr size_t TYPE_OFFSET = 8, OPTIONS_OFFSETS[] = {12, 20, 60};
    CByteView view(token.pvBuffer, token.cbBuffer);
    DWORD nType = view.Read<DWORD>(TYPE_OFFSET).value_or(0);
    if (!TextOf(token).starts_with("NTLMSSP") || nType < 1 || nType > std::size(OPTIONS_OFFSETS))
        return std::nullopt;
    return view.Read<DWORD>(OPTIONS_OFFSETS[nType - 1]);
}

class CLogonContext final : public CSspiContext {
public:
    CLogonContext(bool fServer, const CredHandle& hCred, std::wstring strUser)
        : m_fServer(fServer), m_hCred(hCred), m_strUser(std::move(strUser)) {}

    ~CLogonContext() override {
        if (m_fStarted)
            DeleteSecurityContext(&m_hContext);
        FreeCredentialsHandle(&m_hCred);
    }

    SECURITY_STATUS Step(const HandshakeStep& step) override {
        PSecBuffer pInput = FindBuffer(step.pInput, SECBUFFER_TOKEN);
        if ((m_fServer || m_fStarted) &&
            (!pInput || pInput->cbBuffer == 0 || pInput->cbBuffer > MAX_TOKEN_SIZE))
            return SEC_E_INVALID_TOKEN;

        std::vector<BYTE> token(MAX_TOKEN_SIZE);
        SecBuffer output{MAX_TOKEN_SIZE, SECBUFFER_TOKEN, token.data()};
        SECURITY_STATUS ss = CallWine(step, pInput ? step.pInput : nullptr, output);
        if (FAILED(ss))
            return ss;
        m_fStarted = true;
        if (output.cbBuffer == MAX_TOKEN_SIZE)  // untouched
            output.cbBuffer = 0;

        if (!m_fServer)
            SetRegistryText(OpenTokenOwners(), NameToken(output).c_str(), m_strUser);
        else if (RegistryValue owner;
                 ss == SEC_E_OK && !QueryRegistryValue(OpenTokenOwners(), NameToken(*pInput).c_str(), owner))
            m_strClient = CByteView(owner.data).ReadText();

        CorrectNtlmGrants(output.cbBuffer || !pInput ? output : *pInput);
        step.fGranted = m_fGranted;
        SECURITY_STATUS ssOutput = PutOutputToken(step, {token.data(), output.cbBuffer});
        return ssOutput == SEC_E_OK ? ss : ssOutput;
    }

    SECURITY_STATUS Query(ULONG nAttribute, void* pv) override {
        if (nAttribute != SECPKG_ATTR_SIZES)
            return SEC_E_UNSUPPORTED_FUNCTION;
        SECURITY_STATUS ss = QueryContextAttributesW(&m_hContext, nAttribute, pv);
        if (!m_fNtlm)
            static_cast<SecPkgContext_Sizes*>(pv)->cbSecurityTrailer = KERBEROS_TRAILER_SIZE;
        return ss;
    }

    SECURITY_STATUS Encrypt(PSecBufferDesc pMessage) override {
        if (PSecBuffer pPadding = FindBuffer(pMessage, SECBUFFER_PADDING))
            pPadding->cbBuffer = 0;
        return EncryptMessage(&m_hContext, 0, pMessage, 0);
    }

    SECURITY_STATUS Decrypt(PSecBufferDesc pMessage) override {
        ULONG fQuality;
        return DecryptMessage(&m_hContext, pMessage, 0, &fQuality);
    }

    SECURITY_STATUS Sign(PSecBufferDesc pMessage) override {
        return MakeSignature(&m_hContext, 0, pMessage, 0);
    }

    SECURITY_STATUS Verify(PSecBufferDesc pMessage) override {
        ULONG fQuality;
        return VerifySignature(&m_hContext, pMessage, 0, &fQuality);
    }

    SECURITY_STATUS OpenClientToken(HANDLE* phToken) override {
        if (m_strClient.empty())
            return SEC_E_NO_IMPERSONATION;
        *phToken = CreateUserToken(m_strClient,
                                   m_fGranted & ASC_RET_DELEGATE ? SecurityDelegation : SecurityImpersonation)
                       .Detach();
        return *phToken ? SEC_E_OK : SEC_E_NO_IMPERSONATION;
    }

private:
    SECURITY_STATUS CallWine(const HandshakeStep& step, PSecBufferDesc pInput, SecBuffer& output) {
        SecBufferDesc outputs{SECBUFFER_VERSION, 1, &output};
        CtxtHandle* phSoFar = m_fStarted ? &m_hContext : nullptr;
        ULONG fRequested = step.fRequested & ~ISC_REQ_ALLOCATE_MEMORY;
        TimeStamp tsExpiry;
        if (m_fServer)
            return AcceptSecurityContext(&m_hCred, phSoFar, pInput, fRequested, 0, &m_hContext, &outputs,
                                         &m_fGranted, &tsExpiry);
        return InitializeSecurityContextW(&m_hCred, phSoFar, const_cast<PWSTR>(step.pszTarget), fRequested, 0,
                                          0, pInput, 0, &m_hContext, &outputs, &m_fGranted, &tsExpiry);
    }

    // Wine's NTLM claims what it is asked for. Only the messages tell what was agreed.
    void CorrectNtlmGrants(const SecBuffer& lastToken) {
        constexpr DWORD NTLM_SIGN = 0x10, NTLM_SEAL = 0x20;
        std::optional<DWORD> options = ReadNtlmOptions(lastToken);
        if (!options)
            return;
        m_fNtlm = true;
        m_fGranted = *options & NTLM_SEAL ? ISC_RET_CONFIDENTIALITY : 0;
        if (*options & NTLM_SIGN)
            m_fGranted |= m_fServer ? ASC_RET_INTEGRITY : ISC_RET_INTEGRITY;
    }

    const bool m_fServer;
    CredHandle m_hCred;
    const std::wstring m_strUser;
    std::wstring m_strClient;
    CtxtHandle m_hContext{};
    ULONG m_fGranted = 0;
    bool m_fStarted = false;
    bool m_fNtlm = false;
};

// Wine's credentials serve one direction, so they are acquired once that is known.
class CLogonCredential final : public CSspiCredential {
public:
    CLogonCredential(PCWSTR pszPackage, PCWSTR pszUser) : m_strPackage(pszPackage), m_strUser(pszUser) {}

    std::unique_ptr<CSspiContext> NewContext(bool fServer) override {
        std::wstring strRealm = L"LARKSPIRE.TEST", strPassword(MAX_PATH, L'\0');
        strPassword.resize(GetEnvironmentVariableW(L"LARKSPIRE_PASSWORD", strPassword.data(), MAX_PATH) %
                           MAX_PATH);
        auto units = [](std::wstring& str) { return reinterpret_cast<USHORT*>(str.data()); };
        SEC_WINNT_AUTH_IDENTITY_W identity{units(m_strUser),
                                           ULONG(m_strUser.size()),
                                           units(strRealm),
                                           ULONG(strRealm.size()),
                                           units(strPassword),
                                           ULONG(strPassword.size()),
                                           SEC_WINNT_AUTH_IDENTITY_UNICODE};

        CredHandle hCred;
        TimeStamp tsExpiry;
        if (AcquireCredentialsHandleW(nullptr, m_strPackage.data(),
                                      fServer ? SECPKG_CRED_INBOUND : SECPKG_CRED_OUTBOUND, nullptr,
                                      fServer ? nullptr : &identity, nullptr, nullptr, &hCred, &tsExpiry))
            return nullptr;
        return std::make_unique<CLogonContext>(fServer, hCred, m_strUser);
    }

private:
    std::wstring m_strPackage;
    std::wstring m_strUser;
};

SECURITY_STATUS Acquire(PCWSTR pszPackage, ULONG, void*, std::unique_ptr<CSspiCredential>& pCredential) {
    WCHAR szUser[MAX_PATH];
    DWORD cchUser = std::size(szUser);
    if (!Standin_GetUserNameW(szUser, &cchUser))
        return SEC_E_NO_CREDENTIALS;
    pCredential = std::make_unique<CLogonCredential>(pszPackage, szUser);
    return SEC_E_OK;
}

const CPackageRegistration g_ntlm({L"NTLM", MAX_TOKEN_SIZE, Acquire});
const CPackageRegistration g_kerberos({L"Kerberos", MAX_TOKEN_SIZE, Acquire});
const CPackageRegistration g_negotiate({L"Negotiate", MAX_TOKEN_SIZE, Acquire});

}  // namespace
