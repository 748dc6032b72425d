#include "marrowick/messages.h"

#include <vector>

#include "classlib/byteview.h"

namespace {

enum MESSAGE_PART { PART_TOKEN, PART_DATA, PART_PADDING };

constexpr struct {
    ULONG nType;
    PCWSTR pszSent;
    PCWSTR pszReceived;
} PARTS[] = {
    {SECBUFFER_TOKEN, L"<OUT: Signature-blob sent>", L"<IN: Signature-blob received>"},
    {SECBUFFER_DATA, L"<OUT: Message-blob sent>", L"<IN: Message-blob received>"},
    {SECBUFFER_PADDING, L"<OUT: Padding-blob sent>", L"<IN: Padding-blob received>"},
};

constexpr ULONG SIGNED_PARTS = 2;
constexpr ULONG ENCRYPTED_PARTS = 3;

// The buffers of one line, as the package takes them.
class CMessage {
public:
    CMessage(SspiChatState* pscState, ULONG nParts)
        : m_pscState(pscState), m_desc{SECBUFFER_VERSION, nParts, m_aBuffers} {}

    SecBufferDesc* Buffers() { return &m_desc; }

    void SetPart(MESSAGE_PART nPart, std::vector<BYTE>& bytes) {
        m_aBuffers[nPart] = {static_cast<ULONG>(bytes.size()), PARTS[nPart].nType, bytes.data()};
    }

    bool Send() const {
        for (ULONG i = 0; i < m_desc.cBuffers; i++)
            if (!SendBuffer(m_pscState, PARTS[i].pszSent, m_aBuffers[i]))
                return false;
        return true;
    }

    bool Receive() {
        for (ULONG i = 0; i < m_desc.cBuffers; i++) {
            if (!m_aReceived[i].Receive(m_pscState, PARTS[i].pszReceived))
                return false;
            m_aBuffers[i] = m_aReceived[i].AsBuffer(PARTS[i].nType);
        }
        return true;
    }

    std::wstring GetLine() const {
        return CByteView(m_aBuffers[PART_DATA].pvBuffer, m_aBuffers[PART_DATA].cbBuffer).ReadText();
    }

private:
    SspiChatState* m_pscState;
    CReceivedBlob m_aReceived[std::size(PARTS)];
    SecBuffer m_aBuffers[std::size(PARTS)]{};
    SecBufferDesc m_desc;
};

bool QuerySizes(SspiChatState* pscState, SecPkgContext_Sizes& sizes) {
    return QueryContextAttributesW(&pscState->m_hContext, SECPKG_ATTR_SIZES, &sizes) == SEC_E_OK;
}

bool CheckStatus(const ChatState* pscState, PCWSTR pszApi, SECURITY_STATUS ss) {
    if (ss != SEC_E_OK)
        ReportSecurityError(pscState, pszApi, ss);
    return ss == SEC_E_OK;
}

}  // namespace

bool CReceivedBlob::Receive(ChatState* pscState, PCWSTR pszTitle) {
    m_pb = pscState->m_pTransport->RecvBlob(&m_cb);
    if (m_pb.IsInvalid())
        return false;
    DumpBlob(pscState, pszTitle, m_pb, m_cb);
    return true;
}

bool SendBuffer(ChatState* pscState, PCWSTR pszTitle, const SecBuffer& buffer) {
    auto* pb = static_cast<const BYTE*>(buffer.pvBuffer);
    if (!pscState->m_pTransport->SendBlob(pb, buffer.cbBuffer))
        return false;
    DumpBlob(pscState, pszTitle, pb, buffer.cbBuffer);
    return true;
}

bool SendSignedMessage(SspiChatState* pscState, std::span<const BYTE> line) {
    SecPkgContext_Sizes sizes;
    if (!QuerySizes(pscState, sizes))
        return false;

    std::vector<BYTE> signature(sizes.cbMaxSignature), data(line.begin(), line.end());
    CMessage message(pscState, SIGNED_PARTS);
    message.SetPart(PART_TOKEN, signature);
    message.SetPart(PART_DATA, data);
    SECURITY_STATUS ss = MakeSignature(&pscState->m_hContext, 0, message.Buffers(), 0);
    return CheckStatus(pscState, L"MakeSignature", ss) && message.Send();
}

bool SendEncryptedMessage(SspiChatState* pscState, std::span<const BYTE> line) {
    SecPkgContext_Sizes sizes;
    if (!QuerySizes(pscState, sizes))
        return false;

    std::vector<BYTE> trailer(sizes.cbSecurityTrailer), data(line.begin(), line.end()),
        padding(sizes.cbBlockSize);
    CMessage message(pscState, ENCRYPTED_PARTS);
    message.SetPart(PART_TOKEN, trailer);
    message.SetPart(PART_DATA, data);
    message.SetPart(PART_PADDING, padding);
    SECURITY_STATUS ss = EncryptMessage(&pscState->m_hContext, 0, message.Buffers(), 0);
    return CheckStatus(pscState, L"EncryptMessage", ss) && message.Send();
}

std::optional<std::wstring> ReceiveSignedMessage(SspiChatState* pscState) {
    CMessage message(pscState, SIGNED_PARTS);
    ULONG fQuality;
    if (!message.Receive() ||
        !CheckStatus(pscState, L"VerifySignature",
                     VerifySignature(&pscState->m_hContext, message.Buffers(), 0, &fQuality)))
        return std::nullopt;
    return message.GetLine();
}

std::optional<std::wstring> ReceiveEncryptedMessage(SspiChatState* pscState) {
    CMessage message(pscState, ENCRYPTED_PARTS);
    ULONG fQuality;
    if (!message.Receive() ||
        !CheckStatus(pscState, L"DecryptMessage",
                     DecryptMessage(&pscState->m_hContext, message.Buffers(), 0, &fQuality)))
        return std::nullopt;
    return message.GetLine();
}
