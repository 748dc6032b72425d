#include "tobrenza/descriptor.h"

#include <bit>

namespace {

// The entry types of later systems, up to this one, have the layouts of the first ones.
constexpr BYTE LAST_KNOWN_ACE_TYPE = 0x15;

bool IsAligned(size_t n) {
    return n % sizeof(DWORD) == 0;
}

bool StartsWithSid(CByteView bytes) {
    std::optional<BYTE> nSubAuthorities = bytes.Read<BYTE>(offsetof(SID, SubAuthorityCount));
    return bytes.Read<BYTE>() == SID_REVISION && nSubAuthorities &&
           *nSubAuthorities <= SID_MAX_SUB_AUTHORITIES &&
           bytes.Contains(offsetof(SID, SubAuthority), *nSubAuthorities * sizeof(DWORD));
}

bool IsEntry(BYTE nType, CByteView ace) {
    switch (nType) {
    case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:  // reserved, with no documented layout
        return false;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_OBJECT_ACE_TYPE:
    case SYSTEM_ALARM_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_ALARM_CALLBACK_OBJECT_ACE_TYPE: {
        DWORD dwFlags = ace.Read<DWORD>(offsetof(ACCESS_ALLOWED_OBJECT_ACE, Flags)).value_or(0);
        int nGuids = std::popcount(dwFlags & (ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT));
        return StartsWithSid(
            ace.From(offsetof(ACCESS_ALLOWED_OBJECT_ACE, ObjectType) + nGuids * sizeof(GUID)));
    }
    }
    return nType <= LAST_KNOWN_ACE_TYPE && StartsWithSid(ace.From(offsetof(ACCESS_ALLOWED_ACE, SidStart)));
}

bool StartsWithAcl(CByteView bytes) {
    std::optional<ACL> acl = bytes.Read<ACL>();
    if (!acl || acl->AclRevision < MIN_ACL_REVISION || acl->AclRevision > MAX_ACL_REVISION ||
        acl->AclSize < sizeof(ACL) || !IsAligned(acl->AclSize) || acl->AclSize > bytes.Size())
        return false;

    CByteView entries = bytes.Slice(0, acl->AclSize)->From(sizeof(ACL));
    for (WORD n = 0; n < acl->AceCount; n++) {
        std::optional<ACE_HEADER> header = entries.Read<ACE_HEADER>();
        std::optional<CByteView> ace = header ? entries.Slice(0, header->AceSize) : std::nullopt;
        if (!ace || !IsAligned(ace->Size()) || !IsEntry(header->AceType, *ace))
            return false;
        entries = entries.From(ace->Size());
    }
    return true;
}

}  // namespace

std::optional<SelfRelativeDescriptor> ReadDescriptor(CByteView bytes) {
    auto sd = bytes.Read<SECURITY_DESCRIPTOR_RELATIVE>();
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION || !(sd->Control & SE_SELF_RELATIVE))
        return std::nullopt;

    auto isAbsentOr = [&](DWORD nOffset, bool (*pfnIsSound)(CByteView)) {
        return nOffset == 0 ||
               (nOffset >= sizeof *sd && IsAligned(nOffset) && pfnIsSound(bytes.From(nOffset)));
    };
    if (!isAbsentOr(sd->Owner, StartsWithSid) || !isAbsentOr(sd->Group, StartsWithSid) ||
        !isAbsentOr(sd->Sacl, StartsWithAcl) || !isAbsentOr(sd->Dacl, StartsWithAcl))
        return std::nullopt;
    return SelfRelativeDescriptor(bytes.Data(), bytes.Data() + bytes.Size());
}

SelfRelativeDescriptor ToSelfRelative(PSECURITY_DESCRIPTOR psd) {
    DWORD cb = GetSecurityDescriptorLength(psd);
    SelfRelativeDescriptor descriptor(cb);

    // The conversion refuses a descriptor that has the form already.
    if (!MakeSelfRelativeSD(psd, descriptor.data(), &cb))
        std::memcpy(descriptor.data(), psd, descriptor.size());
    return descriptor;
}
