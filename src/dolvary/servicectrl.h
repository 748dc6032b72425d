// One open service. A failure is FALSE or null with the last error set. Pointers that it hands out last until
// the next query of the same kind, or until it closes.
#pragma once

#include <span>

#include "classlib/securityinfo.h"
#include "dolvary/scmctrl.h"

inline PCWSTR NullIfEmpty(PCWSTR psz) {
    return psz && *psz ? psz : nullptr;
}

// What a service is created or reconfigured with. Reconfiguring leaves alone whatever keeps its default here.
struct ServiceConfig {
    PCWSTR pszDisplayName = nullptr;
    PCWSTR pszDescription = nullptr;
    DWORD dwServiceType = SERVICE_NO_CHANGE;
    DWORD dwStartType = SERVICE_NO_CHANGE;
    DWORD dwErrorControl = SERVICE_NO_CHANGE;
    PCWSTR pszBinaryPathName = nullptr;

    // For these four an empty text counts as none.
    PCWSTR pszLoadOrderGroup = nullptr;
    PCWSTR pszDependencies = nullptr;  // a list that ends in two NULs
    PCWSTR pszServiceStartName = nullptr;
    PCWSTR pszPassword = nullptr;
};

class CServiceCtrl {
public:
    CServiceCtrl() = default;
    CServiceCtrl(CScmCtrl& scm, BOOL fInternalName, PCWSTR pszName, DWORD dwDesiredAccess) {
        Open(scm, fInternalName, pszName, dwDesiredAccess);
    }

    // Without fInternalName the name is a display name.
    BOOL Open(CScmCtrl& scm, BOOL fInternalName, PCWSTR pszName, DWORD dwDesiredAccess);
    BOOL Create(CScmCtrl& scm, PCWSTR pszServiceName, const ServiceConfig& config, DWORD dwDesiredAccess);
    void Close();

    BOOL OpenOK() const { return m_hService.IsValid(); }
    SC_HANDLE GetHandle() const { return m_hService; }

    // The service goes once it has stopped and its last handle is closed.
    BOOL Delete();

    BOOL QueryStatus(SERVICE_STATUS* pss);
    BOOL QueryStatusEx(SERVICE_STATUS_PROCESS* pssp);
    QUERY_SERVICE_CONFIGW* QueryConfig();
    PCWSTR QueryDescription();
    const SERVICE_FAILURE_ACTIONSW* QueryFailureActions();

    // Takes the services in a state group that depend on this one.
    BOOL CreateDependencySnapshot(DWORD dwServiceState);
    int GetDependencySnapshotNum() const;
    const ENUM_SERVICE_STATUSW* GetDependencySnapshot(int nIndex);

    BOOL Start(DWORD dwNumArgs, PCWSTR* ppszArgs, BOOL fWait = FALSE, SERVICE_STATUS* pss = nullptr,
               DWORD dwTimeout = INFINITE);
    BOOL Start(PCWSTR pszCmdLine, BOOL fWait = FALSE, SERVICE_STATUS* pss = nullptr,
               DWORD dwTimeout = INFINITE);

    // Only stopping, pausing and continuing lead to a state that can be waited for.
    BOOL Control(DWORD dwControl, BOOL fWait = FALSE, SERVICE_STATUS* pss = nullptr,
                 DWORD dwTimeout = INFINITE);
    BOOL WaitForState(DWORD dwDesiredState, SERVICE_STATUS* pss, DWORD dwTimeout);

    // The account "LocalSystem" leaves the account and the password alone.
    BOOL Reconfigure(const ServiceConfig& config);

    // A null text stays as it is; without actions, so do the actions and the reset period.
    BOOL ConfigureFailureActions(DWORD dwResetPeriod, PCWSTR pszRebootMsg, PCWSTR pszCommand,
                                 std::span<const SC_ACTION> actions);

    // Needs READ_CONTROL, WRITE_DAC and SERVICE_QUERY_CONFIG.
    void EditSecurity(HWND hwndOwner);

private:
    template <class Info>
    Info* QueryConfig2(DWORD dwLevel, CGrowBuf<Info>& info);
    void Describe(PCWSTR pszDescription);

    CAutoServiceHandle m_hService;
    CGrowBuf<SERVICE_DESCRIPTIONW> m_Description;
    CGrowBuf<QUERY_SERVICE_CONFIGW> m_Config;
    CGrowBuf<ENUM_SERVICE_STATUSW> m_DependencySnapshot;
    DWORD m_dwNumDependents = 0;
    CGrowBuf<SERVICE_FAILURE_ACTIONSW> m_FailureActions;
};

// Presents an open service, which has to outlive it, to the access-control editor.
class CServiceSecurityInfo : public CSecurityInformationBase {
public:
    CServiceSecurityInfo(CServiceCtrl* pService, PCWSTR pszServer)
        : m_pService(pService), m_pszServer(pszServer) {}

    STDMETHODIMP GetObjectInformation(SI_OBJECT_INFO* pObjectInfo) override;
    STDMETHODIMP GetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppSD, BOOL fDefault) override;
    STDMETHODIMP SetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR pSD) override;
    STDMETHODIMP GetAccessRights(const GUID* pguidObjectType, DWORD dwFlags, SI_ACCESS** ppAccess,
                                 ULONG* pcAccesses, ULONG* piDefaultAccess) override;
    STDMETHODIMP MapGeneric(const GUID* pguidObjectType, UCHAR* pAceFlags, ACCESS_MASK* pMask) override;

private:
    CServiceCtrl* m_pService;
    PCWSTR m_pszServer;  // where the editor looks accounts up; null for this machine
};
