#include "dolvary/servicectrl.h"

#include <aclapi.h>

#include <iterator>
#include <optional>

#include "classlib/edge.h"
#include "dolvary/servicewait.h"

namespace {

std::optional<DWORD> GetStateAfter(DWORD dwControl) {
    switch (dwControl) {
    case SERVICE_CONTROL_STOP:
        return SERVICE_STOPPED;
    case SERVICE_CONTROL_PAUSE:
        return SERVICE_PAUSED;
    case SERVICE_CONTROL_CONTINUE:
        return SERVICE_RUNNING;
    }
    return std::nullopt;
}

}  // namespace

BOOL CServiceCtrl::Open(CScmCtrl& scm, BOOL fInternalName, PCWSTR pszName, DWORD dwDesiredAccess) {
    Close();
    VERIFY(scm.OpenOK());
    if (!fInternalName)
        pszName = scm.GetServiceKeyName(pszName);
    if (pszName)
        m_hService = OpenServiceW(scm.GetHandle(), pszName, dwDesiredAccess);
    return OpenOK();
}

BOOL CServiceCtrl::Create(CScmCtrl& scm, PCWSTR pszServiceName, const ServiceConfig& config,
                          DWORD dwDesiredAccess) {
    Close();
    VERIFY(scm.OpenOK());
    m_hService = CreateServiceW(
        scm.GetHandle(), pszServiceName, config.pszDisplayName, dwDesiredAccess | SERVICE_CHANGE_CONFIG,
        config.dwServiceType, config.dwStartType, config.dwErrorControl, config.pszBinaryPathName,
        NullIfEmpty(config.pszLoadOrderGroup), nullptr, NullIfEmpty(config.pszDependencies),
        NullIfEmpty(config.pszServiceStartName), NullIfEmpty(config.pszPassword));
    if (OpenOK())
        Describe(config.pszDescription);
    return OpenOK();
}

void CServiceCtrl::Close() {
    m_hService.Close();
    m_dwNumDependents = 0;
}

BOOL CServiceCtrl::Delete() {
    VERIFY(OpenOK());
    return DeleteService(m_hService);
}

BOOL CServiceCtrl::QueryStatus(SERVICE_STATUS* pss) {
    VERIFY(OpenOK());
    return QueryServiceStatus(m_hService, pss);
}

BOOL CServiceCtrl::QueryStatusEx(SERVICE_STATUS_PROCESS* pssp) {
    VERIFY(OpenOK());
    DWORD cbNeeded;
    return QueryServiceStatusEx(m_hService, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(pssp),
                                sizeof *pssp, &cbNeeded);
}

QUERY_SERVICE_CONFIGW* CServiceCtrl::QueryConfig() {
    VERIFY(OpenOK());
    auto query = [&] {
        return ErrorOf(QueryServiceConfigW(m_hService, m_Config, m_Config.GetSize(), m_Config.SizePtr()));
    };
    return GrowAndRetry(query, m_Config) == NO_ERROR ? m_Config.Data() : nullptr;
}

template <class Info>
Info* CServiceCtrl::QueryConfig2(DWORD dwLevel, CGrowBuf<Info>& info) {
    VERIFY(OpenOK());
    auto query = [&] {
        return ErrorOf(QueryServiceConfig2W(m_hService, dwLevel, info, info.GetSize(), info.SizePtr()));
    };
    return GrowAndRetry(query, info) == NO_ERROR ? info.Data() : nullptr;
}

PCWSTR CServiceCtrl::QueryDescription() {
    SERVICE_DESCRIPTIONW* pDescription = QueryConfig2(SERVICE_CONFIG_DESCRIPTION, m_Description);
    return pDescription ? pDescription->lpDescription : nullptr;
}

const SERVICE_FAILURE_ACTIONSW* CServiceCtrl::QueryFailureActions() {
    return QueryConfig2(SERVICE_CONFIG_FAILURE_ACTIONS, m_FailureActions);
}

BOOL CServiceCtrl::CreateDependencySnapshot(DWORD dwServiceState) {
    VERIFY(OpenOK());
    auto query = [&] {
        return ErrorOf(EnumDependentServicesW(m_hService, dwServiceState, m_DependencySnapshot,
                                              m_DependencySnapshot.GetSize(), m_DependencySnapshot.SizePtr(),
                                              &m_dwNumDependents));
    };
    if (GrowAndRetry(query, m_DependencySnapshot) == NO_ERROR)
        return TRUE;
    m_dwNumDependents = 0;
    return FALSE;
}

int CServiceCtrl::GetDependencySnapshotNum() const {
    VERIFY(OpenOK());
    return m_dwNumDependents;
}

const ENUM_SERVICE_STATUSW* CServiceCtrl::GetDependencySnapshot(int nIndex) {
    VERIFY(OpenOK() && (nIndex < GetDependencySnapshotNum()));
    return m_DependencySnapshot[nIndex];
}

BOOL CServiceCtrl::Start(DWORD dwNumArgs, PCWSTR* ppszArgs, BOOL fWait, SERVICE_STATUS* pss,
                         DWORD dwTimeout) {
    VERIFY(OpenOK());
    if (pss)
        *pss = {};
    return StartServiceW(m_hService, dwNumArgs, ppszArgs) &&
           (!fWait || WaitForState(SERVICE_RUNNING, pss, dwTimeout));
}

BOOL CServiceCtrl::Start(PCWSTR pszCmdLine, BOOL fWait, SERVICE_STATUS* pss, DWORD dwTimeout) {
    VERIFY(OpenOK());

    // The splitter makes an empty argument of leading blanks, and this program's own path of an empty text.
    pszCmdLine += wcsspn(pszCmdLine, L" \t");
    if (!*pszCmdLine)
        return Start(0, nullptr, fWait, pss, dwTimeout);

    int nArgs;
    CAutoLocal<PWSTR*> ppszArgs(CommandLineToArgvW(pszCmdLine, &nArgs));
    return ppszArgs.IsValid() && Start(nArgs, const_cast<PCWSTR*>(&ppszArgs[0]), fWait, pss, dwTimeout);
}

BOOL CServiceCtrl::Control(DWORD dwControl, BOOL fWait, SERVICE_STATUS* pss, DWORD dwTimeout) {
    VERIFY(OpenOK());
    SERVICE_STATUS ss{};
    if (!ControlService(m_hService, dwControl, pss ? pss : &ss))
        return FALSE;
    std::optional<DWORD> state = GetStateAfter(dwControl);
    return !fWait || !state || WaitForState(*state, pss, dwTimeout);
}

BOOL CServiceCtrl::WaitForState(DWORD dwDesiredState, SERVICE_STATUS* pss, DWORD dwTimeout) {
    VERIFY(OpenOK());
    SERVICE_STATUS ss{};
    return PollForState([this](SERVICE_STATUS* pssNow) { return QueryStatus(pssNow); }, dwDesiredState,
                        pss ? *pss : ss, dwTimeout);
}

BOOL CServiceCtrl::Reconfigure(const ServiceConfig& config) {
    VERIFY(OpenOK());
    PCWSTR pszAccount = NullIfEmpty(config.pszServiceStartName),
           pszPassword = NullIfEmpty(config.pszPassword);
    if (pszAccount && _wcsicmp(pszAccount, L"LocalSystem") == 0)
        pszAccount = pszPassword = nullptr;

    if (!ChangeServiceConfigW(m_hService, config.dwServiceType, config.dwStartType, config.dwErrorControl,
                              config.pszBinaryPathName, NullIfEmpty(config.pszLoadOrderGroup), nullptr,
                              NullIfEmpty(config.pszDependencies), pszAccount, pszPassword,
                              config.pszDisplayName))
        return FALSE;
    Describe(config.pszDescription);
    return TRUE;
}

// A service works without its description, so a failure here fails nothing else.
void CServiceCtrl::Describe(PCWSTR pszDescription) {
    SERVICE_DESCRIPTIONW description{const_cast<PWSTR>(pszDescription)};
    if (pszDescription)
        ChangeServiceConfig2W(m_hService, SERVICE_CONFIG_DESCRIPTION, &description);
}

BOOL CServiceCtrl::ConfigureFailureActions(DWORD dwResetPeriod, PCWSTR pszRebootMsg, PCWSTR pszCommand,
                                           std::span<const SC_ACTION> actions) {
    VERIFY(OpenOK());
    SERVICE_FAILURE_ACTIONSW sfa{dwResetPeriod, const_cast<PWSTR>(pszRebootMsg),
                                 const_cast<PWSTR>(pszCommand), static_cast<DWORD>(actions.size()),
                                 actions.empty() ? nullptr : const_cast<SC_ACTION*>(actions.data())};
    return ChangeServiceConfig2W(m_hService, SERVICE_CONFIG_FAILURE_ACTIONS, &sfa);
}

void CServiceCtrl::EditSecurity(HWND hwndOwner) {
    CAutoInterface<ISecurityInformation> pInfo(new (std::nothrow) CServiceSecurityInfo(this, nullptr));
    if (pInfo.IsValid())
        ::EditSecurity(hwndOwner, pInfo);
}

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
