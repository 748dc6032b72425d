#include "brisquel/objectsecurity.h"

#include "brisquel/accessrights.h"
#include "classlib/apierror.h"
#include "classlib/edge.h"

namespace {

constexpr SI_INHERIT_TYPE g_InheritContainer{
    &g_guidNull, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE, L"Child"};
constexpr SI_INHERIT_TYPE g_InheritObject{&g_guidNull, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, L"Child"};

constexpr WCHAR EMPTY_DESCRIPTOR_NOTICE[] =
    L"An error occurred retrieving security information for this object, \n"
    L"possibly due to insufficient access rights.  Brisquel \n"
    L"has created an empty security descriptor for editing.";

// Its DACL is empty and not absent: an absent one would grant everyone everything once it was applied.
PSECURITY_DESCRIPTOR CreateEmptyDescriptor() {
    struct Block {
        SECURITY_DESCRIPTOR_RELATIVE header;
        ACL dacl;
    };
    auto* pBlock = static_cast<Block*>(LocalAlloc(LPTR, sizeof(Block)));
    if (pBlock) {
        pBlock->header.Revision = SECURITY_DESCRIPTOR_REVISION;
        pBlock->header.Control = SE_SELF_RELATIVE | SE_DACL_PRESENT;
        pBlock->header.Dacl = offsetof(Block, dacl);
        InitializeAcl(&pBlock->dacl, sizeof(ACL), ACL_REVISION);
    }
    return pBlock;
}

}  // namespace

STDMETHODIMP ObjectSecurityInfo::GetObjectInformation(PSI_OBJECT_INFO pObjectInfo) {
    const ObjectKind& kind = *m_pContext->pKind;
    pObjectInfo->dwFlags = SI_EDIT_ALL | SI_ADVANCED | (kind.fContainer ? SI_CONTAINER : 0) |
                           (kind.fProtectable ? 0 : SI_NO_ACL_PROTECT);
    pObjectInfo->hInstance = GetModuleHandleW(nullptr);
    pObjectInfo->pszServerName = nullptr;
    pObjectInfo->pszObjectName = const_cast<PWSTR>(m_pContext->szDisplay.c_str());
    return S_OK;
}

STDMETHODIMP ObjectSecurityInfo::GetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppsd, BOOL) {
    DWORD dwErr = m_pContext->ReadSecurity(si, ppsd);
    if (dwErr == NO_ERROR)
        return S_OK;

    AtSystemEdge([=] { ReportApiError(L"GetNamedSecurityInfo", dwErr); });
    MessageBoxW(nullptr, EMPTY_DESCRIPTOR_NOTICE, L"Brisquel Notice", MB_OK);
    *ppsd = CreateEmptyDescriptor();
    return *ppsd ? S_FALSE : E_OUTOFMEMORY;
}

STDMETHODIMP ObjectSecurityInfo::SetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) {
    DWORD dwErr = m_pContext->WriteSecurity(si, psd);
    if (dwErr == NO_ERROR)
        return S_OK;

    AtSystemEdge([=] { ReportApiError(L"SetNamedSecurityInfo", dwErr); });
    return S_FALSE;
}

STDMETHODIMP ObjectSecurityInfo::GetAccessRights(const GUID*, DWORD, PSI_ACCESS* ppAccess, ULONG* pcAccesses,
                                                 ULONG* piDefaultAccess) {
    std::span<const SI_ACCESS> rights = m_fBinary ? g_BinaryAccess : g_AccessRights[m_pContext->pKind->nKind];
    *ppAccess = const_cast<PSI_ACCESS>(rights.data());
    *pcAccesses = rights.size();
    *piDefaultAccess = 0;
    return S_OK;
}

// Generic rights are shown as they are stored.
STDMETHODIMP ObjectSecurityInfo::MapGeneric(const GUID*, UCHAR*, ACCESS_MASK*) {
    return S_OK;
}

STDMETHODIMP ObjectSecurityInfo::GetInheritTypes(PSI_INHERIT_TYPE* ppInheritTypes, ULONG* pcInheritTypes) {
    const ObjectKind& kind = *m_pContext->pKind;
    if (!kind.fContainer && !kind.fProtectable)
        return CSecurityInformationBase::GetInheritTypes(ppInheritTypes, pcInheritTypes);

    *ppInheritTypes = const_cast<PSI_INHERIT_TYPE>(kind.fContainer ? &g_InheritContainer : &g_InheritObject);
    *pcInheritTypes = 1;
    return S_OK;
}
