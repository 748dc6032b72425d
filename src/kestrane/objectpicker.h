// Choosing users and groups in the system's directory object picker.
#pragma once

#include <vector>

#include "kestrane/accountlookup.h"

// The accounts chosen, in the picker's order and under its names, without those that the computer cannot
// resolve. Empty when the user cancels or the picker fails.
std::vector<Account> PickAccounts(HWND hwndOwner, PCWSTR pszComputer);
