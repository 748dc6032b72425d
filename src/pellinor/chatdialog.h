// The chat dialog and its connection thread, for any security layer.
#pragma once

#include "pellinor/chatstate.h"

// Runs the program's IDD_CHAT on this thread. It returns only when no connection is left.
void RunChatDialog(ChatState& state);
