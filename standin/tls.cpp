// The TLS package, with Mbed TLS behind it. Each call takes one record and hands the rest back as extra.
#include "standin/sspi.h"
#include "standin/tlsidentity.h"

#include <mbedtls/ssl.h>
#include <ntsecapi.h>
#include <schannel.h>

#include <algorithm>
#include <vector>

#include "classlib/thread.h"

namespace {

constexpr ULONG MAX_TOKEN_SIZE = 0x6000;
constexpr ULONG HEADER_SIZE = 5;

std::span<BYTE> BytesOf(const SecBuffer* pBuffer) {
    return pBuffer ? std::span(static_cast<BYTE*>(pBuffer->pvBuffer), pBuffer->cbBuffer) : std::span<BYTE>();
}

// The size of the record that the input begins with.
SECURITY_STATUS MeasureRecord(std::span<const BYTE> input, size_t& cb) {
    if (input.size() < HEADER_SIZE)
        return SEC_E_INCOMPLETE_MESSAGE;
    if (input[0] < MBEDTLS_SSL_MSG_CHANGE_CIPHER_SPEC || input[0] > MBEDTLS_SSL_MSG_APPLICATION_DATA)
        return SEC_E_INVALID_TOKEN;
    cb = HEADER_SIZE + MAKEWORD(input[4], input[3]);
    return input.size() < cb ? SEC_E_INCOMPLETE_MESSAGE : SEC_E_OK;
}

struct TlsCredential : CSspiCredential {
    std::unique_ptr<CSspiContext> NewContext(bool fServer) override;

    ULONG fUse = 0;
    std::shared_ptr<TlsIdentity> pIdentity;  // null for an anonymous client
};

class CTlsContext : public CSspiContext {
public:
    explicit CTlsContext(bool fServer);
    ~CTlsContext() override;

    SECURITY_STATUS Step(const HandshakeStep& step) override;
    SECURITY_STATUS Query(ULONG nAttribute, void* pv) override;
    SECURITY_STATUS Encrypt(PSecBufferDesc pMessage) override;
    SECURITY_STATUS Decrypt(PSecBufferDesc pMessage) override;

private:
    bool Begin(const HandshakeStep& step);
    SECURITY_STATUS TakeRecord(PSecBufferDesc pInput);
    SECURITY_STATUS Advance();

    static int Write(void* pvThis, const BYTE* pb, size_t cb);
    static int Read(void* pvThis, BYTE* pb, size_t cb);

    bool m_fServer;
    bool m_fBegun = false;
    bool m_fAskedForCertificate = false;
    std::wstring m_strTarget;
    std::shared_ptr<TlsIdentity> m_pIdentity;

    CCriticalSection m_cs;  // Windows lets one thread encrypt while another decrypts
    mbedtls_ssl_config m_config;
    mbedtls_ssl_context m_ssl;
    std::vector<BYTE> m_input;
    std::vector<BYTE> m_output;
};

CTlsContext::CTlsContext(bool fServer) : m_fServer(fServer) {
    mbedtls_ssl_config_init(&m_config);
    mbedtls_ssl_init(&m_ssl);
}

CTlsContext::~CTlsContext() {
    mbedtls_ssl_free(&m_ssl);
    mbedtls_ssl_config_free(&m_config);
}

SECURITY_STATUS CTlsContext::Step(const HandshakeStep& step) {
    if (!std::exchange(m_fBegun, true) && !Begin(step))
        return SEC_E_INTERNAL_ERROR;
    if (auto& pIdentity = static_cast<TlsCredential&>(step.credential).pIdentity; pIdentity && !m_pIdentity) {
        m_pIdentity = pIdentity;
        mbedtls_ssl_conf_own_cert(&m_config, &pIdentity->certificate, &pIdentity->key);
    }
    if (SECURITY_STATUS ss = TakeRecord(step.pInput))
        return ss;

    SECURITY_STATUS ss = Advance();
    step.fGranted = step.fRequested;
    SECURITY_STATUS ssOutput = PutOutputToken(step, std::exchange(m_output, {}));
    return ssOutput == SEC_E_OK ? ss : ssOutput;
}

bool CTlsContext::Begin(const HandshakeStep& step) {
    m_strTarget = step.pszTarget ? step.pszTarget : L"";
    mbedtls_ssl_config_defaults(&m_config, m_fServer ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(
        &m_config, [](void*, BYTE* pb, size_t cb) { return RtlGenRandom(pb, cb) ? 0 : -1; }, nullptr);

    // Trust is the certificate store's matter, so Mbed TLS only collects the certificates.
    bool fAskClient = m_fServer && (step.fRequested & ASC_REQ_MUTUAL_AUTH);
    mbedtls_ssl_conf_authmode(&m_config, fAskClient ? MBEDTLS_SSL_VERIFY_OPTIONAL : MBEDTLS_SSL_VERIFY_NONE);
    mbedtls_ssl_set_bio(&m_ssl, this, Write, Read, nullptr);
    return mbedtls_ssl_setup(&m_ssl, &m_config) == 0;
}

SECURITY_STATUS CTlsContext::TakeRecord(PSecBufferDesc pInput) {
    PSecBuffer pToken = FindBuffer(pInput, SECBUFFER_TOKEN);
    if (!pToken)
        return SEC_E_OK;
    PSecBuffer pSpare = FindBuffer(pInput, SECBUFFER_EMPTY);
    if (!pSpare)
        return SEC_E_INVALID_TOKEN;

    std::span<BYTE> input = BytesOf(pToken);
    size_t cb;
    if (SECURITY_STATUS ss = MeasureRecord(input, cb))
        return ss;
    m_input.insert(m_input.end(), input.begin(), input.begin() + cb);
    if (cb < input.size())
        *pSpare = {static_cast<ULONG>(input.size() - cb), SECBUFFER_EXTRA, nullptr};
    return SEC_E_OK;
}

SECURITY_STATUS CTlsContext::Advance() {
    while (m_ssl.state != MBEDTLS_SSL_HANDSHAKE_OVER) {
        int nState = m_ssl.state;
        if (!m_fServer && nState == MBEDTLS_SSL_CLIENT_CERTIFICATE && m_ssl.client_auth &&
            !std::exchange(m_fAskedForCertificate, true))
            return SEC_I_INCOMPLETE_CREDENTIALS;
        if (int nResult = mbedtls_ssl_handshake_step(&m_ssl))
            return nResult == MBEDTLS_ERR_SSL_WANT_READ ? SEC_I_CONTINUE_NEEDED : SEC_E_ILLEGAL_MESSAGE;

        if (!m_fServer && nState == MBEDTLS_SSL_SERVER_CERTIFICATE) {
            const mbedtls_x509_crt* pChain = m_ssl.session_negotiate->peer_cert;
            if (SECURITY_STATUS ss =
                    pChain ? CheckServerCertificate(*pChain, m_strTarget) : SEC_E_CERT_UNKNOWN)
                return ss;
        }
    }
    return SEC_E_OK;
}

SECURITY_STATUS CTlsContext::Query(ULONG nAttribute, void* pv) {
    CAutoLock lock(m_cs);
    if (nAttribute == SECPKG_ATTR_STREAM_SIZES) {
        ULONG cbTrailer = mbedtls_ssl_get_record_expansion(&m_ssl) - HEADER_SIZE;
        *static_cast<SecPkgContext_StreamSizes*>(pv) = {HEADER_SIZE, cbTrailer, MBEDTLS_SSL_OUT_CONTENT_LEN,
                                                        4, 1};
        return SEC_E_OK;
    }
    if (nAttribute != SECPKG_ATTR_REMOTE_CERT_CONTEXT)
        return SEC_E_UNSUPPORTED_FUNCTION;

    const mbedtls_x509_crt* pChain = mbedtls_ssl_get_peer_cert(&m_ssl);
    PCCERT_CONTEXT pCert = *static_cast<PCCERT_CONTEXT*>(pv) =
        pChain ? ToCertificateContext(*pChain) : nullptr;
    return pCert ? SEC_E_OK : SEC_E_NO_CREDENTIALS;
}

SECURITY_STATUS CTlsContext::Encrypt(PSecBufferDesc pMessage) {
    CAutoLock lock(m_cs);
    PSecBuffer pHeader = FindBuffer(pMessage, SECBUFFER_STREAM_HEADER),
               pData = FindBuffer(pMessage, SECBUFFER_DATA),
               pTrailer = FindBuffer(pMessage, SECBUFFER_STREAM_TRAILER);
    if (!pHeader || !pData || !pTrailer)
        return SEC_E_INVALID_TOKEN;
    if (mbedtls_ssl_write(&m_ssl, BytesOf(pData).data(), pData->cbBuffer) !=
        static_cast<int>(pData->cbBuffer))
        return SEC_E_ENCRYPT_FAILURE;

    std::vector<BYTE> record = std::exchange(m_output, {});
    std::span<BYTE> rest = record;
    for (PSecBuffer pPart : {pHeader, pData, pTrailer}) {
        pPart->cbBuffer = std::min<size_t>(pPart->cbBuffer, rest.size());
        std::ranges::copy(rest.first(pPart->cbBuffer), BytesOf(pPart).begin());
        rest = rest.subspan(pPart->cbBuffer);
    }
    return rest.empty() ? SEC_E_OK : SEC_E_BUFFER_TOO_SMALL;
}

SECURITY_STATUS CTlsContext::Decrypt(PSecBufferDesc pMessage) {
    CAutoLock lock(m_cs);
    PSecBuffer aParts = pMessage->pBuffers;
    if (pMessage->cBuffers < 4 || aParts[0].BufferType != SECBUFFER_DATA)
        return SEC_E_INVALID_TOKEN;
    std::span<BYTE> input = BytesOf(aParts);
    size_t cb;
    if (SECURITY_STATUS ss = MeasureRecord(input, cb))
        return ss;

    m_input.assign(input.begin(), input.begin() + cb);
    BYTE* pbText = input.data() + HEADER_SIZE;
    int nResult = mbedtls_ssl_read(&m_ssl, pbText, cb - HEADER_SIZE);
    if (nResult == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
        return SEC_I_CONTEXT_EXPIRED;
    if (nResult < 0 && nResult != MBEDTLS_ERR_SSL_WANT_READ)
        return SEC_E_MESSAGE_ALTERED;

    // A warning alert or an empty record decrypts to no data. A handshake message now is the peer's request
    // for a new handshake: whether to answer is the caller's matter, so the refusal that Mbed TLS has written
    // is dropped.
    bool fRenegotiate = nResult < 0 && m_ssl.in_msgtype == MBEDTLS_SSL_MSG_HANDSHAKE;
    if (fRenegotiate)
        m_output.clear();
    ULONG cbText = std::max(nResult, 0);
    aParts[0] = {HEADER_SIZE, SECBUFFER_STREAM_HEADER, input.data()};
    aParts[1] = {cbText, SECBUFFER_DATA, pbText};
    aParts[2] = {static_cast<ULONG>(cb - HEADER_SIZE - cbText), SECBUFFER_STREAM_TRAILER, pbText + cbText};
    if (cb < input.size())
        aParts[3] = {static_cast<ULONG>(input.size() - cb), SECBUFFER_EXTRA, input.data() + cb};
    return fRenegotiate ? SEC_I_RENEGOTIATE : SEC_E_OK;
}

int CTlsContext::Write(void* pvThis, const BYTE* pb, size_t cb) {
    std::vector<BYTE>& output = static_cast<CTlsContext*>(pvThis)->m_output;
    output.insert(output.end(), pb, pb + cb);
    return cb;
}

int CTlsContext::Read(void* pvThis, BYTE* pb, size_t cb) {
    std::vector<BYTE>& input = static_cast<CTlsContext*>(pvThis)->m_input;
    if (input.empty())
        return MBEDTLS_ERR_SSL_WANT_READ;
    cb = std::min(cb, input.size());
    std::copy_n(input.begin(), cb, pb);
    input.erase(input.begin(), input.begin() + cb);
    return cb;
}

std::unique_ptr<CSspiContext> TlsCredential::NewContext(bool fServer) {
    if (fUse != (fServer ? SECPKG_CRED_INBOUND : SECPKG_CRED_OUTBOUND) || (fServer && !pIdentity))
        return nullptr;
    return std::make_unique<CTlsContext>(fServer);
}

SECURITY_STATUS Acquire(PCWSTR, ULONG fUse, void* pvAuthData, std::unique_ptr<CSspiCredential>& pCredential) {
    auto* pDescription = static_cast<const SCHANNEL_CRED*>(pvAuthData);
    if (!pDescription || pDescription->dwVersion != SCHANNEL_CRED_VERSION)
        return SEC_E_UNKNOWN_CREDENTIALS;

    auto pNew = std::make_unique<TlsCredential>();
    pNew->fUse = fUse;
    if (pDescription->cCreds != 0) {
        pNew->pIdentity = std::make_shared<TlsIdentity>();
        if (!pNew->pIdentity->Load(pDescription->paCred[0]))
            return SEC_E_NO_CREDENTIALS;
    }
    pCredential = std::move(pNew);
    return SEC_E_OK;
}

const CPackageRegistration g_registration({UNISP_NAME_W, MAX_TOKEN_SIZE, Acquire});

}  // namespace
