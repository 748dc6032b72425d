// The part of an ISecurityInformation object that is the same for every kind of securable object.
// It is created with one reference, and only the thread that runs the access-control editor calls it.
#pragma once

#include <windows.h>

#include <aclui.h>

// The object type of every row of an access-right table.
inline constexpr GUID g_guidNull{};

class CSecurityInformationBase : public ISecurityInformation {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetInheritTypes(PSI_INHERIT_TYPE* ppInheritTypes, ULONG* pcInheritTypes) override;
    STDMETHODIMP PropertySheetPageCallback(HWND hwnd, UINT uMsg, SI_PAGE_TYPE uPage) override;

protected:
    virtual ~CSecurityInformationBase() = default;

private:
    ULONG m_cRef = 1;
};

// The four parts of a descriptor as SetSecurityInfo takes them; null where the descriptor has none.
struct DescriptorParts {
    explicit DescriptorParts(PSECURITY_DESCRIPTOR psd);

    PSID psidOwner = nullptr;
    PSID psidGroup = nullptr;
    PACL pDacl = nullptr;
    PACL pSacl = nullptr;
};
