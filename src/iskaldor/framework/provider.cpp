#include "iskaldor/framework/provider.h"

#include <utility>

bool CInstance::SetCHString(PCWSTR pszProperty, PCSTR pszValue) {
    int cchWithNul = MultiByteToWideChar(CP_ACP, 0, pszValue, -1, nullptr, 0);
    BstrPtr bstr(cchWithNul ? SysAllocStringLen(nullptr, cchWithNul - 1) : nullptr);
    if (!bstr)
        return false;
    MultiByteToWideChar(CP_ACP, 0, pszValue, -1, bstr.get(), cchWithNul);

    VARIANT value{};
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = bstr.get();
    return SUCCEEDED(m_pObject->Put(pszProperty, 0, &value, 0));
}

HRESULT CInstance::Commit() {
    IWbemClassObject* pObject = m_pObject.get();
    return m_pContext->pSink->Indicate(1, &pObject);
}

Provider::Provider(PCWSTR pszName, PCWSTR pszNamespace)
    : m_pszName(pszName), m_pszNamespace(pszNamespace), m_pNext(std::exchange(sm_pFirst, this)) {}

CInstance* Provider::CreateNewInstance(MethodContext* pContext) {
    IWbemClassObject* pSpawned = nullptr;
    if (FAILED(pContext->pClass->SpawnInstance(0, &pSpawned)))
        return nullptr;
    ComPtr<IWbemClassObject> pObject(pSpawned);
    return new (std::nothrow) CInstance(std::move(pObject), pContext);
}

Provider* Provider::Find(std::wstring_view name) {
    for (Provider* p = sm_pFirst; p; p = p->m_pNext) {
        if (wcslen(p->m_pszName) == name.size() && _wcsnicmp(p->m_pszName, name.data(), name.size()) == 0)
            return p;
    }
    return nullptr;
}
