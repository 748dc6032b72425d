#include "tobrenza/pipesecurity.h"

#include "tobrenza/protocol.h"
#include "tobrenza/token.h"

std::optional<SelfRelativeDescriptor> CreatePipeSecurity() {
    SID sidEveryone{SID_REVISION, 1, {SECURITY_WORLD_SID_AUTHORITY}, {SECURITY_WORLD_RID}};
    CAutoSid psidService = GetCurrentUserSid();
    if (psidService.IsInvalid())
        return std::nullopt;

    std::vector<BYTE> dacl(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + sizeof sidEveryone +
                           GetLengthSid(psidService));
    auto pDacl = reinterpret_cast<PACL>(dacl.data());
    SECURITY_DESCRIPTOR sd;
    if (!InitializeAcl(pDacl, dacl.size(), ACL_REVISION) ||
        !AddAccessAllowedAce(pDacl, ACL_REVISION, ROBOT_PIPE_CLIENT_ACCESS, &sidEveryone) ||
        !AddAccessAllowedAce(pDacl, ACL_REVISION, FILE_ALL_ACCESS, psidService) ||
        !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, pDacl, FALSE))
        return std::nullopt;
    return ToSelfRelative(&sd);
}
