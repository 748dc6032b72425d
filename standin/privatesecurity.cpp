// Private object security, and an access check that knows the named users and Windows' rules for owners.
#include <algorithm>

#include "classlib/securityinfo.h"
#include "standin/descriptor.h"
#include "standin/identity.h"

namespace {

using Sid = std::vector<BYTE>;

Sid CopyOf(PSID pSid) {
    auto* pb = static_cast<BYTE*>(pSid);
    return Sid(pb, pb + GetLengthSid(pSid));
}

Sid WellKnown(WELL_KNOWN_SID_TYPE nType) {
    BYTE ab[SECURITY_MAX_SID_SIZE];
    DWORD cb = sizeof ab;
    CreateWellKnownSid(nType, nullptr, ab, &cb);
    return CopyOf(ab);
}

// The user first, then the groups. Empty when the token cannot be read.
std::vector<Sid> GetTokenSids(HANDLE hToken) {
    if (std::optional<UserMark> mark = ReadUserMark(hToken))
        return {CopyOf(&mark->sid), WellKnown(WinWorldSid), WellKnown(WinAuthenticatedUserSid),
                WellKnown(WinBuiltinUsersSid)};

    std::vector<BYTE> user = QueryToken(hToken, TokenUser), groups = QueryToken(hToken, TokenGroups);
    if (user.empty() || groups.empty())
        return {};
    std::vector<Sid> sids{CopyOf(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)};
    auto* pGroups = reinterpret_cast<TOKEN_GROUPS*>(groups.data());
    for (const SID_AND_ATTRIBUTES& group : std::span(pGroups->Groups, pGroups->GroupCount))
        sids.push_back(CopyOf(group.Sid));
    return sids;
}

// The allow and deny entries that apply to the object itself.
std::vector<ACCESS_ALLOWED_ACE*> GetEffectiveEntries(PACL pDacl) {
    std::vector<ACCESS_ALLOWED_ACE*> entries;
    ACCESS_ALLOWED_ACE* pAce;
    for (DWORD n = 0; pDacl && GetAce(pDacl, n, reinterpret_cast<void**>(&pAce)); n++) {
        if (pAce->Header.AceType <= ACCESS_DENIED_ACE_TYPE && !(pAce->Header.AceFlags & INHERIT_ONLY_ACE))
            entries.push_back(pAce);
    }
    return entries;
}

DWORD GetAllowedAccess(const DescriptorParts& parts, const std::vector<Sid>& sids) {
    if (!parts.pDacl)
        return STANDARD_RIGHTS_ALL | SPECIFIC_RIGHTS_ALL;

    DWORD dwAllowed = std::ranges::count(sids, CopyOf(parts.psidOwner)) ? READ_CONTROL | WRITE_DAC : 0;
    DWORD dwDenied = 0;
    for (ACCESS_ALLOWED_ACE* pAce : GetEffectiveEntries(parts.pDacl)) {
        if (!std::ranges::count(sids, CopyOf(&pAce->SidStart)))
            continue;
        if (pAce->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            dwAllowed |= pAce->Mask & ~dwDenied;
        else
            dwDenied |= pAce->Mask;
    }
    return dwAllowed & ~ACCESS_SYSTEM_SECURITY;
}

// A copy with its generic rights mapped, in the heap that Wine's DestroyPrivateObjectSecurity frees to.
PSECURITY_DESCRIPTOR MakePrivate(Descriptor descriptor, GENERIC_MAPPING* pMapping) {
    for (ACCESS_ALLOWED_ACE* pAce : GetEffectiveEntries(DescriptorParts(descriptor.data()).pDacl))
        MapGenericMask(&pAce->Mask, pMapping);
    return memcpy(HeapAlloc(GetProcessHeap(), 0, descriptor.size()), descriptor.data(), descriptor.size());
}

}  // namespace

STANDIN BOOL WINAPI Standin_AccessCheck(PSECURITY_DESCRIPTOR psd, HANDLE hToken, DWORD dwDesired,
                                        GENERIC_MAPPING*, PRIVILEGE_SET*, DWORD* pcbPrivileges,
                                        DWORD* pdwGranted, BOOL* pfAllowed) {
    std::vector<Sid> sids = GetTokenSids(hToken);
    if (sids.empty())
        return FALSE;
    if (CByteView(QueryToken(hToken, TokenType)).Read<TOKEN_TYPE>() != TokenImpersonation)
        return FailWith(ERROR_NO_IMPERSONATION_TOKEN);
    if (dwDesired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
        return FailWith(ERROR_GENERIC_NOT_MAPPED);
    if (*pcbPrivileges < sizeof(PRIVILEGE_SET))
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    DescriptorParts parts(psd);
    if (!parts.psidOwner || !parts.psidGroup)
        return FailWith(ERROR_INVALID_SECURITY_DESCR);

    DWORD dwAllowed = GetAllowedAccess(parts, sids);
    if ((dwDesired & WRITE_OWNER) && HoldsPrivilege(hToken, SE_TAKE_OWNERSHIP_NAME))
        dwAllowed |= WRITE_OWNER;
    if ((dwDesired & ACCESS_SYSTEM_SECURITY) && HoldsPrivilege(hToken, SE_SECURITY_NAME))
        dwAllowed |= ACCESS_SYSTEM_SECURITY;

    *pfAllowed = dwDesired != 0 && (dwDesired & ~dwAllowed) == 0;
    *pdwGranted = *pfAllowed ? dwDesired : 0;
    return TRUE;
}

// Everything comes from the token: its user owns the object and shares all rights with the system.
STANDIN BOOL WINAPI Standin_CreatePrivateObjectSecurity(PSECURITY_DESCRIPTOR psdParent,
                                                        PSECURITY_DESCRIPTOR psdCreator,
                                                        PSECURITY_DESCRIPTOR* ppsd, BOOL, HANDLE hToken,
                                                        GENERIC_MAPPING* pMapping) {
    if (psdParent || psdCreator)
        return FailWith(ERROR_CALL_NOT_IMPLEMENTED);
    std::vector<Sid> sids = GetTokenSids(hToken);
    if (sids.empty())
        return FALSE;

    ACL aDacl[32];
    InitializeAcl(aDacl, sizeof aDacl, ACL_REVISION);
    AddAccessAllowedAce(aDacl, ACL_REVISION, GENERIC_ALL, sids[0].data());
    AddAccessAllowedAce(aDacl, ACL_REVISION, GENERIC_ALL, WellKnown(WinLocalSystemSid).data());

    Sid group = WellKnown(WinBuiltinUsersSid);
    SECURITY_DESCRIPTOR sd{
        SECURITY_DESCRIPTOR_REVISION, 0, SE_DACL_PRESENT, sids[0].data(), group.data(), nullptr, aDacl};
    *ppsd = MakePrivate(Combine(0, nullptr, &sd), pMapping);
    return TRUE;
}

// Like Windows' it checks no rights, only that the token may stand as the new owner.
STANDIN BOOL WINAPI Standin_SetPrivateObjectSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psdChange,
                                                     PSECURITY_DESCRIPTOR* ppsd, GENERIC_MAPPING* pMapping,
                                                     HANDLE hToken) {
    DescriptorParts parts(psdChange);
    if ((si & OWNER_SECURITY_INFORMATION) &&
        (!parts.psidOwner ||
         (CopyOf(parts.psidOwner) != GetTokenSids(hToken).at(0) &&
          (ReadUserMark(hToken) || CopyOf(parts.psidOwner) != WellKnown(WinBuiltinAdministratorsSid)))))
        return FailWith(ERROR_INVALID_OWNER);
    if ((si & GROUP_SECURITY_INFORMATION) && !parts.psidGroup)
        return FailWith(ERROR_INVALID_PRIMARY_GROUP);

    HeapFree(GetProcessHeap(), 0, std::exchange(*ppsd, MakePrivate(Combine(si, psdChange, *ppsd), pMapping)));
    return TRUE;
}
