#include "pellinor/tlschannel.h"

#include <schannel.h>

#include <algorithm>
#include <cstring>

#include "classlib/byteview.h"
#include "classlib/text.h"

namespace {

WCHAR g_szPackage[] = UNISP_NAME_W;

constexpr ULONG SERVER_REQUIREMENTS = ASC_REQ_REPLAY_DETECT | ASC_REQ_SEQUENCE_DETECT |
                                      ASC_REQ_CONFIDENTIALITY | ASC_REQ_EXTENDED_ERROR |
                                      ASC_REQ_ALLOCATE_MEMORY;
constexpr ULONG CLIENT_REQUIREMENTS = ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT |
                                      ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                      ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

SecBufferDesc Describe(std::span<SecBuffer> buffers) {
    return {SECBUFFER_VERSION, static_cast<ULONG>(buffers.size()), buffers.data()};
}

}  // namespace

CTlsChannel::CTlsChannel(ChatState* pscState) : m_pscState(pscState) {
    CAutoClose<SecPkgInfoW*, FreeContextBuffer> pInfo;
    if (QuerySecurityPackageInfoW(g_szPackage, pInfo.Receive()) == SEC_E_OK)
        m_ioBuffer.resize(pInfo->cbMaxToken);
}

bool CTlsChannel::AcquireAnonymousCredentials() {
    return AcquireCredentials(m_hAnonymousCred, nullptr, SECPKG_CRED_OUTBOUND);
}

bool CTlsChannel::AcquireCertificateCredentials(const std::wstring& strName, bool fMachineStore,
                                                ULONG fCredentialUse) {
    CAutoCertificate pCert = FindCertificate(strName, fMachineStore);
    return pCert.IsValid() && AcquireCredentials(m_hCertCred, pCert, fCredentialUse);
}

bool CTlsChannel::AcquireCredentials(CSspiCredentials& hCred, PCCERT_CONTEXT pCert, ULONG fCredentialUse) {
    SCHANNEL_CRED description{};
    description.dwVersion = SCHANNEL_CRED_VERSION;
    if (pCert) {
        description.cCreds = 1;
        description.paCred = &pCert;
    } else {
        description.dwFlags = SCH_CRED_NO_DEFAULT_CREDS;
    }

    TimeStamp tsExpiry;
    SECURITY_STATUS ss = AcquireCredentialsHandleW(nullptr, g_szPackage, fCredentialUse, nullptr,
                                                   &description, nullptr, nullptr, hCred.Slot(), &tsExpiry);
    if (ss != SEC_E_OK)
        ReportSecurityError(m_pscState, L"AcquireCredentialsHandle", ss);
    return ss == SEC_E_OK;
}

// A step is one call of the package, given the input and the output.
template <class Step>
bool CTlsChannel::RunHandshake(PCWSTR pszInTitle, PCWSTR pszOutTitle, Step step) {
    for (bool fNeedInput = m_pscState->m_fServer;;) {
        if (fNeedInput && !ReceiveMore(pszInTitle))
            return false;

        SecBuffer aInput[] = {{m_cbIn, SECBUFFER_TOKEN, m_ioBuffer.data()}, {0, SECBUFFER_EMPTY, nullptr}};
        SecBuffer token{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc input = Describe(aInput), output = Describe({&token, 1});
        SECURITY_STATUS ss = step(&input, &output);

        // A step that fails may still have an alert for the peer.
        CAutoClose<void*, FreeContextBuffer> pvToken(token.pvBuffer);
        if (pvToken.IsValid() && token.cbBuffer != 0 && !Send(pszOutTitle, pvToken, token.cbBuffer))
            return false;

        DWORD cbOffered = m_cbIn;
        if (ss == SEC_E_OK || ss == SEC_I_CONTINUE_NEEDED)
            KeepExtra(aInput);
        if (ss != SEC_I_CONTINUE_NEEDED && ss != SEC_E_INCOMPLETE_MESSAGE)
            return ss == SEC_E_OK;
        fNeedInput = m_cbIn == 0 || m_cbIn == cbOffered;
    }
}

bool CTlsChannel::ServerHandshakeAuth() {
    ULONG fRequirements = SERVER_REQUIREMENTS | (m_pscState->m_fMutualAuth ? ASC_REQ_MUTUAL_AUTH : 0);
    auto accept = [&](SecBufferDesc* pInput, SecBufferDesc* pOutput) {
        ULONG fGranted;
        TimeStamp tsExpiry;
        return AcceptSecurityContext(m_hCertCred.Get(), m_hContext.Get(), pInput, fRequirements,
                                     SECURITY_NATIVE_DREP, m_hContext.Slot(), pOutput, &fGranted, &tsExpiry);
    };
    if (!RunHandshake(L"<IN: Auth-blob from Client>", L"<OUT: Auth-blob to Client>", accept))
        return false;

    // The package checks a server's certificate, but of a client's only that the client has its key.
    CAutoCertificate pCert = GetPeerCertificate();
    return pCert.IsInvalid() || IsTrusted(pCert);
}

bool CTlsChannel::ClientHandshakeAuth() {
    ULONG fRequirements = CLIENT_REQUIREMENTS | (m_pscState->m_fMutualAuth ? ISC_REQ_MUTUAL_AUTH : 0);
    CredHandle* phCred = m_hAnonymousCred.Get();
    auto initialize = [&](SecBufferDesc* pInput, SecBufferDesc* pOutput) {
        bool fFirst = !m_hContext.Get();
        ULONG fGranted;
        TimeStamp tsExpiry;
        return InitializeSecurityContextW(phCred, m_hContext.Get(),
                                          fFirst ? m_pscState->m_szTargetName.data() : nullptr, fRequirements,
                                          0, SECURITY_NATIVE_DREP, fFirst ? nullptr : pInput, 0,
                                          m_hContext.Slot(), pOutput, &fGranted, &tsExpiry);
    };

    // There is one answer to a request for a certificate. A package that asks again ends the handshake.
    auto step = [&](SecBufferDesc* pInput, SecBufferDesc* pOutput) {
        SECURITY_STATUS ss = initialize(pInput, pOutput);
        if (ss != SEC_I_INCOMPLETE_CREDENTIALS)
            return ss;
        if (m_hCertCred.Get())
            phCred = m_hCertCred.Get();
        SecBufferDesc noInput = Describe({});
        return initialize(&noInput, pOutput);
    };
    return RunHandshake(L"<IN: Auth-blob from Server>", L"<OUT: Auth-blob to Server>", step);
}

CAutoCertificate CTlsChannel::GetPeerCertificate() {
    PCCERT_CONTEXT pCert;
    if (QueryContextAttributesW(m_hContext.Get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, &pCert) != SEC_E_OK)
        return {};
    return CAutoCertificate(pCert);
}

std::wstring CTlsChannel::GetPeerCertificateName() {
    CAutoCertificate pCert = GetPeerCertificate();
    return pCert.IsValid() ? GetCommonName(pCert) : L"<Anonymous>";
}

std::optional<std::wstring> CTlsChannel::GetMappedUserName() {
    if (ImpersonateSecurityContext(m_hContext.Get()) != SEC_E_OK)
        return std::nullopt;
    std::wstring strName = GetThreadUserName();
    RevertSecurityContext(m_hContext.Get());
    return strName;
}

bool CTlsChannel::SendEncryptedMessage(std::span<const BYTE> message) {
    SecPkgContext_StreamSizes sizes;
    if (QueryContextAttributesW(m_hContext.Get(), SECPKG_ATTR_STREAM_SIZES, &sizes) != SEC_E_OK ||
        message.size() > sizes.cbMaximumMessage)
        return false;

    ULONG cb = message.size();
    std::vector<BYTE> record(sizes.cbHeader + cb + sizes.cbTrailer);
    BYTE* pbData = record.data() + sizes.cbHeader;
    std::ranges::copy(message, pbData);

    SecBuffer aParts[] = {{sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                          {cb, SECBUFFER_DATA, pbData},
                          {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, pbData + cb}};
    SecBufferDesc parts = Describe(aParts);
    return EncryptMessage(m_hContext.Get(), 0, &parts, 0) == SEC_E_OK &&
           Send(L"<OUT: Message-blob sent>", record.data(),
                aParts[0].cbBuffer + aParts[1].cbBuffer + aParts[2].cbBuffer);
}

std::optional<std::wstring> CTlsChannel::ReceiveEncryptedMessage() {
    for (;;) {
        SecBuffer aParts[4] = {{m_cbIn, SECBUFFER_DATA, m_ioBuffer.data()}};
        SecBufferDesc parts = Describe(aParts);
        SECURITY_STATUS ss =
            m_cbIn == 0 ? SEC_E_INCOMPLETE_MESSAGE : DecryptMessage(m_hContext.Get(), &parts, 0, nullptr);
        if (ss == SEC_E_INCOMPLETE_MESSAGE) {
            if (!ReceiveMore(L"<IN: Message-blob received>"))
                return std::nullopt;
            continue;
        }
        if (ss != SEC_E_OK)
            return std::nullopt;

        // A record may carry no data at all, as a warning alert or an empty record does: that is no line.
        // The text lies in the buffer, where the extra bytes are about to go.
        bool fLine = aParts[1].BufferType == SECBUFFER_DATA && aParts[1].cbBuffer != 0;
        std::wstring strLine = fLine ? CByteView(aParts[1].pvBuffer, aParts[1].cbBuffer).ReadText() : L"";
        KeepExtra(aParts);
        if (fLine)
            return strLine;
    }
}

bool CTlsChannel::Send(PCWSTR pszTitle, const void* pv, DWORD cb) {
    auto* pb = static_cast<const BYTE*>(pv);
    if (!m_pscState->m_pTransport->Send(pb, &cb))
        return false;
    DumpBlob(m_pscState, pszTitle, pb, cb);
    return true;
}

bool CTlsChannel::ReceiveMore(PCWSTR pszTitle) {
    BYTE* pb = m_ioBuffer.data() + m_cbIn;
    DWORD cb = m_ioBuffer.size() - m_cbIn;
    if (cb == 0 || !m_pscState->m_pTransport->Recv(pb, &cb))
        return false;
    DumpBlob(m_pscState, pszTitle, pb, cb);
    m_cbIn += cb;
    return true;
}

void CTlsChannel::KeepExtra(std::span<const SecBuffer> buffers) {
    auto itExtra = std::ranges::find(buffers, ULONG{SECBUFFER_EXTRA}, &SecBuffer::BufferType);
    DWORD cbExtra = itExtra == buffers.end() ? 0 : itExtra->cbBuffer;
    std::memmove(m_ioBuffer.data(), m_ioBuffer.data() + m_cbIn - cbExtra, cbExtra);
    m_cbIn = cbExtra;
}
