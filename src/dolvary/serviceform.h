// The dialog's configuration and recovery fields as values, and making a service agree with them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dolvary/servicectrl.h"

// The type of an action whose list has no selection.
inline constexpr int NO_ACTION_SELECTED = -1;

struct ActionRow {
    int nType = SC_ACTION_NONE;
    DWORD dwDelay = 0;

    bool operator==(const ActionRow&) const = default;
};

struct ServiceForm {
    std::wstring strDisplayName;
    std::wstring strDescription;
    std::wstring strPath;
    DWORD dwServiceType = 0;  // without SERVICE_INTERACTIVE_PROCESS
    bool fInteractive = false;
    DWORD dwStartType = 0;
    DWORD dwErrorControl = 0;
    std::wstring strGroup;
    std::wstring strDependencies;  // separated by commas
    std::wstring strAccount;
    std::wstring strPassword;

    DWORD dwResetPeriod = 0;
    std::wstring strRebootMsg;
    std::wstring strCommand;
    std::array<ActionRow, 3> actionRows;
};

// A service at the moment it was shown: what the fields then held, and what they cannot hold.
struct ShownService {
    ServiceForm form;
    DWORD dwServiceType = 0;
    std::optional<std::vector<SC_ACTION>> actions;  // nothing when they could not be read
};

bool CreateFromForm(CScmCtrl& scm, PCWSTR pszName, const ServiceForm& form);

// Writes only what differs from what was shown. Needs SERVICE_CHANGE_CONFIG and SERVICE_START.
bool ApplyEdits(CServiceCtrl& service, const ShownService& shown, const ServiceForm& form);

// Turns a list that ends in two NULs into a line, or back, in place. A separator at the end ends the list;
// a line needs a second NUL after its own.
void SwapSeparators(PWSTR psz, WCHAR chFrom, WCHAR chTo);

// Without quotes, "C:\Program Files\a.exe" would start C:\Program.exe if there were one.
std::wstring QuoteIfNeeded(const std::wstring& strPath);
