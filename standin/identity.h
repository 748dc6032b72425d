// Named users besides Wine's one. Such a user's token is a real token whose default DACL ends with a mark, an
// entry for the user's SID. So it can be duplicated, impersonated and inherited like any other, and any
// process can tell whose it is. The inline functions are for the tests too.
#pragma once

#include <cwctype>
#include <optional>
#include <vector>

#include "classlib/autoclose.h"
#include "classlib/registry.h"
#include "standin/standin.h"

// S-1-5-21-7-7-7-<a hash of the name>, laid out as a SID.
struct UserSid {
    BYTE nRevision = SID_REVISION;
    BYTE nSubAuthorities = 5;
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    DWORD adwDomain[4] = {SECURITY_NT_NON_UNIQUE, 7, 7, 7};
    DWORD dwRid = 0;
};

struct UserMark {
    ACE_HEADER header = {ACCESS_ALLOWED_ACE_TYPE, 0, sizeof(UserMark)};
    DWORD fPrivileged = FALSE;  // in the place of the access mask
    UserSid sid;
};

inline bool IsNamedUserSid(PSID pSid) {
    // The first two bytes give the SID's length, so they are compared before the rest is read.
    const UserSid sidAny;
    return memcmp(pSid, &sidAny, 2) == 0 && memcmp(pSid, &sidAny, offsetof(UserSid, dwRid)) == 0;
}

inline CAutoRegKey OpenNamedUsers() {
    return OpenStandinKey(L"Users");
}

// The user exists from now on.
inline UserSid RegisterUser(const std::wstring& strName) {
    UserSid sid;
    for (WCHAR ch : strName)
        sid.dwRid = sid.dwRid * 131 + towlower(ch);
    SetRegistryText(OpenNamedUsers(), std::to_wstring(sid.dwRid).c_str(), strName);
    return sid;
}

inline std::optional<std::wstring> FindNamedUser(PSID pSid) {
    RegistryValue value;
    if (!pSid || !IsNamedUserSid(pSid) ||
        QueryRegistryValue(OpenNamedUsers(), std::to_wstring(static_cast<UserSid*>(pSid)->dwRid).c_str(),
                           value))
        return std::nullopt;
    return CByteView(value.data).ReadText();
}

// Empty on failure.
inline std::vector<BYTE> QueryToken(HANDLE hToken, TOKEN_INFORMATION_CLASS nClass) {
    std::vector<BYTE> info(2048);
    DWORD cb;
    if (!GetTokenInformation(hToken, nClass, info.data(), info.size(), &cb))
        info.clear();
    return info;
}

// Nothing for a token of Wine's own user.
inline std::optional<UserMark> ReadUserMark(HANDLE hToken) {
    std::vector<BYTE> info = QueryToken(hToken, TokenDefaultDacl);
    PACL pDacl = CByteView(info).Read<PACL>().value_or(nullptr);
    void* pvAce;
    if (!pDacl || !GetAce(pDacl, pDacl->AceCount - 1, &pvAce) ||
        !IsNamedUserSid(&static_cast<UserMark*>(pvAce)->sid))
        return std::nullopt;
    return *static_cast<UserMark*>(pvAce);
}

// Makes a token a named user's or, with an empty name, Wine's user's again. A named user belongs to Everyone,
// Authenticated Users and Users; the token's privileges count only when fPrivileged.
inline bool SetTokenUser(HANDLE hToken, const std::wstring& strName, bool fPrivileged = false) {
    std::vector<BYTE> info = QueryToken(hToken, TokenDefaultDacl);
    PACL pDacl = CByteView(info).Read<PACL>().value_or(nullptr);
    if (!pDacl)
        return false;
    if (ReadUserMark(hToken)) {
        pDacl->AceCount--;
        pDacl->AclSize -= sizeof(UserMark);
    }
    if (!strName.empty()) {
        UserMark mark{.fPrivileged = fPrivileged, .sid = RegisterUser(strName)};
        pDacl->AclSize += sizeof mark;
        AddAccessAllowedAce(pDacl, ACL_REVISION, mark.fPrivileged, &mark.sid);
    }
    return SetTokenInformation(hToken, TokenDefaultDacl, &pDacl, sizeof(TOKEN_DEFAULT_DACL));
}

// An impersonation token of that level with all access; invalid on failure.
inline CAutoHandle CreateUserToken(const std::wstring& strName,
                                   SECURITY_IMPERSONATION_LEVEL nLevel = SecurityImpersonation) {
    CAutoHandle hProcessToken, hToken;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, hProcessToken.Receive()) ||
        !DuplicateTokenEx(hProcessToken, TOKEN_ALL_ACCESS, nullptr, nLevel, TokenImpersonation,
                          hToken.Receive()) ||
        !SetTokenUser(hToken, strName))
        hToken.Close();
    return hToken;
}

// This process, and those that it starts from now on, run as that user.
inline bool SetProcessUser(const std::wstring& strName, bool fPrivileged = false) {
    CAutoHandle hToken;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, hToken.Receive()) &&
           SetTokenUser(hToken, strName, fPrivileged);
}

STANDIN decltype(GetUserNameW) Standin_GetUserNameW;
STANDIN decltype(PrivilegeCheck) Standin_PrivilegeCheck;

// Whether the token holds the privilege, as Standin_PrivilegeCheck sees it.
bool HoldsPrivilege(HANDLE hToken, PCWSTR pszPrivilege);
