// Who the calling thread is: the user that it impersonates, or else the process's.
#pragma once

#include "classlib/autoclose.h"

// Both are invalid on failure.
CAutoHandle OpenCurrentToken(DWORD dwAccess, BOOL fOpenAsSelf = TRUE);
CAutoSid GetCurrentUserSid();

// The privilege counts only while it is enabled.
bool HasTakeOwnershipPrivilege();

// In the process's token.
bool EnablePrivilege(PCWSTR pszName, bool fEnable);
