#include "tobrenza/token.h"

#include "classlib/growbuf.h"

namespace {

CAutoSid DuplicateSid(PSID pSid) {
    // AllocateAndInitializeSid refuses a count above this.
    DWORD adw[8]{};
    BYTE nCount = *GetSidSubAuthorityCount(pSid);
    for (DWORD n = 0; n < nCount && n < ARRAYSIZE(adw); n++)
        adw[n] = *GetSidSubAuthority(pSid, n);

    CAutoSid psidCopy;
    AllocateAndInitializeSid(GetSidIdentifierAuthority(pSid), nCount, adw[0], adw[1], adw[2], adw[3], adw[4],
                             adw[5], adw[6], adw[7], psidCopy.Receive());
    return psidCopy;
}

}  // namespace

CAutoHandle OpenCurrentToken(DWORD dwAccess, BOOL fOpenAsSelf) {
    HANDLE hToken;
    bool fOk = OpenThreadToken(GetCurrentThread(), dwAccess, fOpenAsSelf, &hToken) ||
               (GetLastError() == ERROR_NO_TOKEN && OpenProcessToken(GetCurrentProcess(), dwAccess, &hToken));
    return CAutoHandle(fOk ? hToken : nullptr);
}

CAutoSid GetCurrentUserSid() {
    CAutoHandle hToken = OpenCurrentToken(TOKEN_QUERY);
    CGrowBuf<TOKEN_USER> user;
    auto query = [&] {
        DWORD cb = user.GetSize();
        return ErrorOf(GetTokenInformation(hToken, TokenUser, user.Data(), cb, user.SizePtr()));
    };
    if (hToken.IsInvalid() || GrowAndRetry(query, user) != NO_ERROR)
        return {};
    return DuplicateSid(user.Data()->User.Sid);
}

bool HasTakeOwnershipPrivilege() {
    CAutoHandle hToken = OpenCurrentToken(TOKEN_ALL_ACCESS);
    PRIVILEGE_SET privileges{.PrivilegeCount = 1, .Control = 0, .Privilege = {}};
    BOOL fHeld;
    return hToken.IsValid() &&
           LookupPrivilegeValueW(nullptr, SE_TAKE_OWNERSHIP_NAME, &privileges.Privilege[0].Luid) &&
           PrivilegeCheck(hToken, &privileges, &fHeld) && fHeld;
}

bool EnablePrivilege(PCWSTR pszName, bool fEnable) {
    TOKEN_PRIVILEGES privileges{.PrivilegeCount = 1, .Privileges = {}};
    privileges.Privileges[0].Attributes = fEnable ? SE_PRIVILEGE_ENABLED : 0;
    CAutoHandle hToken;
    return LookupPrivilegeValueW(nullptr, pszName, &privileges.Privileges[0].Luid) &&
           OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, hToken.Receive()) &&
           AdjustTokenPrivileges(hToken, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}
