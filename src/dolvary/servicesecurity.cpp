#include "dolvary/servicesecurity.h"

#include <aclapi.h>

#include <iterator>

#include "classlib/edge.h"

namespace {

constexpr DWORD BOTH_PAGES = SI_ACCESS_GENERAL | SI_ACCESS_SPECIFIC;

constexpr SI_ACCESS g_ServiceAccess[] = {
    {&g_guidNull, SERVICE_ALL_ACCESS, L"Full Control", BOTH_PAGES},
    {&g_guidNull, SERVICE_QUERY_CONFIG, L"Query Configuration", BOTH_PAGES},
    {&g_guidNull, SERVICE_CHANGE_CONFIG, L"Change Configuration", BOTH_PAGES},
    {&g_guidNull, SERVICE_QUERY_STATUS, L"Query Status", BOTH_PAGES},
    {&g_guidNull, SERVICE_ENUMERATE_DEPENDENTS, L"Enumerate Dependents", BOTH_PAGES},
    {&g_guidNull, SERVICE_START, L"Start", BOTH_PAGES},
    {&g_guidNull, SERVICE_STOP, L"Stop", BOTH_PAGES},
    {&g_guidNull, SERVICE_PAUSE_CONTINUE, L"Pause & Continue", BOTH_PAGES},
    {&g_guidNull, SERVICE_INTERROGATE, L"Interrogate", BOTH_PAGES},
    {&g_guidNull, SERVICE_USER_DEFINED_CONTROL, L"User Defined Control", BOTH_PAGES},
    {&g_guidNull, DELETE, L"Delete", BOTH_PAGES},
    {&g_guidNull, READ_CONTROL, L"Read Permissions", SI_ACCESS_SPECIFIC},
    {&g_guidNull, WRITE_DAC, L"Change Permissions", SI_ACCESS_SPECIFIC},
    {&g_guidNull, WRITE_OWNER, L"Take Ownership", SI_ACCESS_SPECIFIC},
};

constexpr GENERIC_MAPPING SERVICE_MAPPING{
    .GenericRead = STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                   SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE,
    .GenericWrite = STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
    .GenericExecute = STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                      SERVICE_USER_DEFINED_CONTROL,
    .GenericAll = SERVICE_ALL_ACCESS,
};

HRESULT ToResult(DWORD dwErr) {
    return dwErr == NO_ERROR ? S_OK : E_FAIL;
}

}  // namespace

STDMETHODIMP CServiceSecurityInfo::GetObjectInformation(SI_OBJECT_INFO* pObjectInfo) {
    QUERY_SERVICE_CONFIGW* pConfig = AtSystemEdge([this] { return m_pService->QueryConfig(); });
    pObjectInfo->dwFlags = SI_EDIT_OWNER | SI_EDIT_AUDITS | SI_ADVANCED | SI_OWNER_READONLY |
                           SI_NO_ACL_PROTECT | SI_NO_TREE_APPLY;
    pObjectInfo->hInstance = nullptr;
    pObjectInfo->pszServerName = const_cast<PWSTR>(m_pszServer);
    pObjectInfo->pszObjectName = pConfig ? pConfig->lpDisplayName : const_cast<PWSTR>(L"");
    pObjectInfo->pszPageTitle = nullptr;
    return S_OK;
}

STDMETHODIMP CServiceSecurityInfo::GetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppSD,
                                               BOOL fDefault) {
    AtSystemEdge([=] { VERIFY(!fDefault); });
    return ToResult(
        GetSecurityInfo(m_pService->GetHandle(), SE_SERVICE, si, nullptr, nullptr, nullptr, nullptr, ppSD));
}

STDMETHODIMP CServiceSecurityInfo::SetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR pSD) {
    DescriptorParts parts(pSD);
    return ToResult(SetSecurityInfo(m_pService->GetHandle(), SE_SERVICE, si, parts.psidOwner, parts.psidGroup,
                                    parts.pDacl, parts.pSacl));
}

STDMETHODIMP CServiceSecurityInfo::GetAccessRights(const GUID*, DWORD, SI_ACCESS** ppAccess,
                                                   ULONG* pcAccesses, ULONG* piDefaultAccess) {
    *ppAccess = const_cast<SI_ACCESS*>(g_ServiceAccess);
    *pcAccesses = std::size(g_ServiceAccess);
    *piDefaultAccess = 0;
    return S_OK;
}

STDMETHODIMP CServiceSecurityInfo::MapGeneric(const GUID*, UCHAR*, ACCESS_MASK* pMask) {
    GENERIC_MAPPING mapping = SERVICE_MAPPING;
    MapGenericMask(pMask, &mapping);
    return S_OK;
}
