#include "lunderby/robotsecurity.h"

#include "classlib/securityinfo.h"
#include "tobrenza/token.h"

namespace {

constexpr SI_ACCESS Right(ACCESS_MASK dwMask, PCWSTR pszName) {
    return {&g_guidNull, dwMask, pszName, SI_ACCESS_GENERAL};
}

constexpr SI_ACCESS ROBOT_RIGHTS[] = {
    Right(RIGHT_FULL_CONTROL, L"Full Control"),
    Right(RIGHT_EDIT_NAME, L"Edit Name"),
    Right(RIGHT_LOCK, L"Lock"),
    Right(RIGHT_GATHER_GOODS, L"Gather Goods"),
    Right(RIGHT_ASSEMBLE_GOODS, L"Assemble Goods"),
    Right(RIGHT_QUERY_STATE, L"Query State"),
    Right(RIGHT_OVERRIDE_LOCK, L"Override Lock"),
    Right(DELETE, L"Delete"),
    Right(READ_CONTROL, L"Read Security Information"),
    Right(WRITE_DAC, L"Write Security Information"),
    Right(WRITE_OWNER, L"Set Objects Owner"),
};

constexpr ULONG DEFAULT_RIGHT = 8;
static_assert(ROBOT_RIGHTS[DEFAULT_RIGHT].mask == READ_CONTROL);

// A change that cannot be put into a frame is dropped, as one that the pipe loses would be.
void SendSecurity(CReader& reader, const std::wstring& strName, SECURITY_INFORMATION si,
                  PSECURITY_DESCRIPTOR psd) {
    Frame frame;
    if (CatchAll([&] { frame = CreateNameMessage(MT_SET_SECURITY, si, strName, ToSelfRelative(psd)); }))
        reader.Send(frame);
}

class RobotSecurityInfo final : public CSecurityInformationBase {
public:
    RobotSecurityInfo(CReader& reader, std::wstring strName, SelfRelativeDescriptor descriptor)
        : m_reader(reader), m_strName(std::move(strName)), m_descriptor(std::move(descriptor)) {}

    STDMETHODIMP GetObjectInformation(SI_OBJECT_INFO* pInfo) override {
        *pInfo = {};
        pInfo->dwFlags = SI_EDIT_PERMS | SI_EDIT_OWNER | SI_EDIT_AUDITS | SI_ADVANCED;
        pInfo->hInstance = GetModuleHandleW(nullptr);
        pInfo->pszObjectName = m_strName.data();
        return S_OK;
    }

    STDMETHODIMP GetSecurity(SECURITY_INFORMATION, PSECURITY_DESCRIPTOR* ppsd, BOOL) override {
        *ppsd = LocalAlloc(LPTR, m_descriptor.size());
        if (!*ppsd)
            return E_OUTOFMEMORY;
        std::memcpy(*ppsd, m_descriptor.data(), m_descriptor.size());
        return S_OK;
    }

    STDMETHODIMP SetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) override {
        return AtSystemEdge([&] {
            SendSecurity(m_reader, m_strName, si, psd);
            return S_OK;
        });
    }

    STDMETHODIMP GetAccessRights(const GUID*, DWORD, SI_ACCESS** ppRights, ULONG* pnRights,
                                 ULONG* pnDefault) override {
        *ppRights = const_cast<SI_ACCESS*>(ROBOT_RIGHTS);
        *pnRights = ARRAYSIZE(ROBOT_RIGHTS);
        *pnDefault = DEFAULT_RIGHT;
        return S_OK;
    }

    STDMETHODIMP MapGeneric(const GUID*, UCHAR*, ACCESS_MASK*) override { return S_OK; }

private:
    CReader& m_reader;
    std::wstring m_strName;
    SelfRelativeDescriptor m_descriptor;
};

}  // namespace

void EditRobotSecurity(HWND hwndOwner, CReader& reader, std::wstring strName,
                       SelfRelativeDescriptor descriptor) {
    CAutoInterface<ISecurityInformation> pInfo(
        new RobotSecurityInfo(reader, std::move(strName), std::move(descriptor)));
    EditSecurity(hwndOwner, pInfo);
}

void TakeOwnership(CReader& reader, const std::wstring& strName) {
    CAutoSid psidUser = GetCurrentUserSid();
    SECURITY_DESCRIPTOR sd;
    if (psidUser.IsValid() && InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorOwner(&sd, psidUser, FALSE))
        SendSecurity(reader, strName, OWNER_SECURITY_INFORMATION, &sd);
}
