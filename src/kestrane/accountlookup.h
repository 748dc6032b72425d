// From a name to a SID and back, as a given computer sees them. Each function returns a Win32 error code.
#pragma once

#include <string>

#include "kestrane/sidarray.h"

struct Account {
    CSid sid;
    std::wstring strDomain;
    std::wstring strName;
    SID_NAME_USE nUse = SidTypeUnknown;
};

DWORD FindAccountByName(PCWSTR pszComputer, PCWSTR pszName, Account& account);

// A SID that the computer does not know is named by its string form, in no domain.
DWORD DescribeSid(PCWSTR pszComputer, PSID pSid, Account& account);
