// The name of the account that a SID stands for.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct AccountName {
    std::wstring strDomain;
    std::wstring strName;
    SID_NAME_USE nUse = SidTypeUnknown;
};

// As the computer (nullptr: this one) names it; nothing when it cannot.
std::optional<AccountName> NameAccount(PCWSTR pszComputer, PSID pSid);
