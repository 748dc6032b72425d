// The two ends of the handshake, one blob a token. Each builds m_hContext from m_hCred and the settings, and
// fails unless the package has granted the protection that the user relies on.
#pragma once

#include "marrowick/sspichat.h"

bool ServerHandshakeAuth(SspiChatState* pscState);
bool ClientHandshakeAuth(SspiChatState* pscState);
