#include "marrowick/handshake.h"

#include "marrowick/messages.h"

namespace {

// Without integrity an NTLM signature is a constant, which any line matches.
constexpr ULONG SERVER_FLAGS = ASC_REQ_ALLOCATE_MEMORY | ASC_REQ_STREAM | ASC_REQ_INTEGRITY;
constexpr ULONG CLIENT_FLAGS = ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_INTEGRITY;

// These three bits are the same for both ends, whether asked for or granted.
ULONG GetRequirements(const SspiChatState* pscState) {
    return (pscState->m_fMutualAuth ? ISC_REQ_MUTUAL_AUTH : 0) |
           (pscState->m_fEncrypt ? ISC_REQ_CONFIDENTIALITY : 0) |
           (pscState->m_fDelegation ? ISC_REQ_DELEGATE : 0);
}

bool IsGranted(ULONG fNeeded, ULONG fContextAttr) {
    return (fContextAttr & fNeeded) == fNeeded;
}

// One call of the package. It is given the context so far, and may leave a token for the peer.
class CHandshakeLeg {
public:
    explicit CHandshakeLeg(SspiChatState* pscState)
        : m_pscState(pscState), m_hContext(pscState->m_hContext) {}

    bool ReceiveToken(PCWSTR pszTitle) {
        if (!m_received.Receive(m_pscState, pszTitle))
            return false;
        m_inputToken = m_received.AsBuffer(SECBUFFER_TOKEN);
        m_input.cBuffers = 1;
        return true;
    }

    SECURITY_STATUS Accept(ULONG& fContextAttr) {
        SECURITY_STATUS ss =
            AcceptSecurityContext(&m_pscState->m_hCred, ContextSoFar(), &m_input, fContextAttr | SERVER_FLAGS,
                                  SECURITY_NETWORK_DREP, &m_hContext, &m_output, &fContextAttr, &m_tsExpiry);
        return Finish(ss, L"<OUT: Auth-blob to Client>");
    }

    SECURITY_STATUS Initialize(ULONG& fContextAttr) {
        SECURITY_STATUS ss = InitializeSecurityContextW(
            &m_pscState->m_hCred, ContextSoFar(), m_pscState->m_szTargetName.data(),
            fContextAttr | CLIENT_FLAGS, 0, SECURITY_NETWORK_DREP, &m_input, 0, &m_hContext, &m_output,
            &fContextAttr, &m_tsExpiry);
        return Finish(ss, L"<OUT: Auth-blob to Server>");
    }

private:
    CtxtHandle* ContextSoFar() const {
        return IsEmpty(m_pscState->m_hContext) ? nullptr : &m_pscState->m_hContext;
    }

    SECURITY_STATUS Finish(SECURITY_STATUS ss, PCWSTR pszTitle) {
        CAutoClose<void*, FreeContextBuffer> pvToken(m_outputToken.pvBuffer);
        if (SUCCEEDED(ss))
            m_pscState->m_hContext = m_hContext;
        if (pvToken.IsValid() && m_outputToken.cbBuffer != 0 &&
            !SendBuffer(m_pscState, pszTitle, m_outputToken))
            return SEC_E_INTERNAL_ERROR;
        return ss;
    }

    SspiChatState* m_pscState;
    CtxtHandle m_hContext;  // a failed call's is not to be trusted
    TimeStamp m_tsExpiry;
    CReceivedBlob m_received;
    SecBuffer m_inputToken{};
    SecBuffer m_outputToken{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc m_input{SECBUFFER_VERSION, 0, &m_inputToken};
    SecBufferDesc m_output{SECBUFFER_VERSION, 1, &m_outputToken};
};

}  // namespace

bool ServerHandshakeAuth(SspiChatState* pscState) {
    ULONG fContextAttr = GetRequirements(pscState);
    ULONG fNeeded = fContextAttr & ASC_RET_CONFIDENTIALITY;
    SECURITY_STATUS ss = SEC_I_CONTINUE_NEEDED;
    while (ss == SEC_I_CONTINUE_NEEDED) {
        CHandshakeLeg leg(pscState);
        if (!leg.ReceiveToken(L"<IN: Auth-blob from Client>"))
            return false;
        ss = leg.Accept(fContextAttr);
    }
    return ss == SEC_E_OK && IsGranted(fNeeded, fContextAttr);
}

bool ClientHandshakeAuth(SspiChatState* pscState) {
    ULONG fContextAttr = GetRequirements(pscState);
    ULONG fNeeded = fContextAttr & (ISC_RET_CONFIDENTIALITY | ISC_RET_MUTUAL_AUTH);
    SECURITY_STATUS ss = CHandshakeLeg(pscState).Initialize(fContextAttr);
    while (ss == SEC_I_CONTINUE_NEEDED) {
        CHandshakeLeg leg(pscState);
        if (!leg.ReceiveToken(L"<IN: Auth-blob from Server>"))
            return false;
        ss = leg.Initialize(fContextAttr);
    }
    return ss == SEC_E_OK && IsGranted(fNeeded, fContextAttr);
}
