// A chat line on the wire: signature and line, or trailer, encrypted line and padding, each as one blob.
// Every blob that crosses is dumped to the status pane.
#pragma once

#include "marrowick/sspichat.h"

class CReceivedBlob {
public:
    bool Receive(ChatState* pscState, PCWSTR pszTitle);
    SecBuffer AsBuffer(ULONG nType) const { return {m_cb, nType, m_pb}; }

private:
    CAutoLocal<BYTE*> m_pb;
    DWORD m_cb = 0;
};

bool SendBuffer(ChatState* pscState, PCWSTR pszTitle, const SecBuffer& buffer);

// True only when all of the line's blobs have gone out.
bool SendSignedMessage(SspiChatState* pscState, std::span<const BYTE> line);
bool SendEncryptedMessage(SspiChatState* pscState, std::span<const BYTE> line);

// Nothing when the connection is over or the package refuses the line.
std::optional<std::wstring> ReceiveSignedMessage(SspiChatState* pscState);
std::optional<std::wstring> ReceiveEncryptedMessage(SspiChatState* pscState);
