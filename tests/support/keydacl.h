// Making the registry refuse something.
#pragma once

#include <windows.h>

#include <sddl.h>

#include "tests/support/wait.h"

// The DACL is in the descriptor definition language: "D:(A;;KR;;;WD)".
inline void SetKeyDacl(HKEY hkey, PCWSTR pszDacl) {
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(pszDacl, SDDL_REVISION_1, psd.Receive(), nullptr);
    Ensure(psd.IsValid() && RegSetKeySecurity(hkey, DACL_SECURITY_INFORMATION, psd) == NO_ERROR,
           L"set a key's DACL");
}
