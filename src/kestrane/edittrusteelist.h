// A modal dialog that edits a list of SIDs and hands back the differences, for the caller to apply.
#pragma once

#include <windows.h>

// Returns non-zero when the user has accepted changes. Each array handed back is null, with a count of 0, or
// one block for LocalFree (see PackSids). Names are looked up, and accounts picked, on pszComputer.
int EditTrusteeList(HWND hwndParent, PCWSTR pszComputer, PSID* ppSids, int nSids, PSID** pppAdded,
                    int* pnAdded, PSID** pppRemoved, int* pnRemoved, PCWSTR pszCaption);
