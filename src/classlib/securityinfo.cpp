#include "classlib/securityinfo.h"

STDMETHODIMP CSecurityInformationBase::QueryInterface(REFIID riid, void** ppv) {
    if (riid != IID_ISecurityInformation && riid != IID_IUnknown) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<ISecurityInformation*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CSecurityInformationBase::AddRef() {
    return ++m_cRef;
}

STDMETHODIMP_(ULONG) CSecurityInformationBase::Release() {
    ULONG cRef = --m_cRef;
    if (cRef == 0)
        delete this;
    return cRef;
}

STDMETHODIMP CSecurityInformationBase::GetInheritTypes(PSI_INHERIT_TYPE* ppInheritTypes,
                                                       ULONG* pcInheritTypes) {
    *ppInheritTypes = nullptr;
    *pcInheritTypes = 0;
    return S_OK;
}

STDMETHODIMP CSecurityInformationBase::PropertySheetPageCallback(HWND, UINT, SI_PAGE_TYPE) {
    return S_OK;
}

DescriptorParts::DescriptorParts(PSECURITY_DESCRIPTOR psd) {
    BOOL fPresent, fDefaulted;
    GetSecurityDescriptorOwner(psd, &psidOwner, &fDefaulted);
    GetSecurityDescriptorGroup(psd, &psidGroup, &fDefaulted);
    GetSecurityDescriptorDacl(psd, &fPresent, &pDacl, &fDefaulted);
    GetSecurityDescriptorSacl(psd, &fPresent, &pSacl, &fDefaulted);
}
