// Presents one opened object to the access-control editor.
#pragma once

#include "brisquel/objectcontext.h"
#include "classlib/securityinfo.h"

class ObjectSecurityInfo : public CSecurityInformationBase {
public:
    // The context has to outlive the object. The binary view names each bit of the mask in place of the
    // rights.
    ObjectSecurityInfo(const ObjectContext* pContext, BOOL fBinary)
        : m_pContext(pContext), m_fBinary(fBinary) {}

    STDMETHODIMP GetObjectInformation(PSI_OBJECT_INFO pObjectInfo) override;
    STDMETHODIMP GetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppsd, BOOL fDefault) override;
    STDMETHODIMP SetSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) override;
    STDMETHODIMP GetAccessRights(const GUID* pguidObjectType, DWORD dwFlags, PSI_ACCESS* ppAccess,
                                 ULONG* pcAccesses, ULONG* piDefaultAccess) override;
    STDMETHODIMP MapGeneric(const GUID* pguidObjectType, UCHAR* pAceFlags, ACCESS_MASK* pMask) override;
    STDMETHODIMP GetInheritTypes(PSI_INHERIT_TYPE* ppInheritTypes, ULONG* pcInheritTypes) override;

private:
    const ObjectContext* m_pContext;
    BOOL m_fBinary;
};
