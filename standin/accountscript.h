// What a test can arrange in the account database and the object picker. Every value is a list of strings.
#pragma once

#include "standin/standin.h"

// Below HKEY_LOCAL_MACHINE. Another computer, or a domain, can be reached once its key exists.
inline std::wstring GetComputerKey(const std::wstring& strComputer) {
    return std::wstring(STANDIN_KEY) + L"\\Accounts\\" + strComputer;
}

// In a computer's key: the functions that it answers with "access denied".
inline constexpr WCHAR REFUSED_CALLS_VALUE[] = L"Refused calls";

// In a computer's key: the only passwords that it accepts for a new user. No user's password is kept.
inline constexpr WCHAR ALLOWED_PASSWORDS_VALUE[] = L"Allowed passwords";

// In a computer's key: a fault of its long lists, as its kind and the number of paged calls still answered.
// "stays" hands back the position that a part was asked for, "goes back" hands back the start unless the part
// was the first. Later calls are refused with ERROR_CANCELLED, so that a caller that never stops is stopped.
inline constexpr WCHAR PAGING_FAULT_VALUE[] = L"Paging fault";

// In the target computer's key: the paths of what the next picker returns, such as "WinNT://DOMAIN/name".
// An empty list cancels it. The picker deletes the value.
inline constexpr WCHAR PICKER_SCRIPT_VALUE[] = L"Picker script";
