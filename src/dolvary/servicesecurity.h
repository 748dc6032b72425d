// Presents an open service, which has to outlive it, to the access-control editor.
#pragma once

#include "classlib/securityinfo.h"
#include "dolvary/servicectrl.h"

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
