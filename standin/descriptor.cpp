#include "standin/descriptor.h"

#include "classlib/securityinfo.h"

Descriptor Combine(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psdNamed, PSECURITY_DESCRIPTOR psdRest) {
    auto source = [&](SECURITY_INFORMATION siPart) { return si & siPart ? psdNamed : psdRest; };

    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    if (PSECURITY_DESCRIPTOR psd = source(OWNER_SECURITY_INFORMATION))
        SetSecurityDescriptorOwner(&sd, DescriptorParts(psd).psidOwner, FALSE);
    if (PSECURITY_DESCRIPTOR psd = source(GROUP_SECURITY_INFORMATION))
        SetSecurityDescriptorGroup(&sd, DescriptorParts(psd).psidGroup, FALSE);
    if (PSECURITY_DESCRIPTOR psd = source(DACL_SECURITY_INFORMATION))
        SetSecurityDescriptorDacl(&sd, TRUE, DescriptorParts(psd).pDacl, FALSE);
    if (PSECURITY_DESCRIPTOR psd = source(SACL_SECURITY_INFORMATION); psd && DescriptorParts(psd).pSacl)
        SetSecurityDescriptorSacl(&sd, TRUE, DescriptorParts(psd).pSacl, FALSE);

    DWORD cb = 0;
    MakeSelfRelativeSD(&sd, nullptr, &cb);
    Descriptor combined(cb);
    MakeSelfRelativeSD(&sd, combined.data(), &cb);
    return combined;
}
