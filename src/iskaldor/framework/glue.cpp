#include "iskaldor/framework/glue.h"

namespace {

// The class in a path such as \\.\root\cimv2:Class.Key="value", of which all else is optional.
std::wstring_view GetClassOfPath(std::wstring_view path) {
    path = path.substr(0, path.find(L'='));
    if (size_t nColon = path.rfind(L':'); nColon != path.npos)
        path.remove_prefix(nColon + 1);
    return path.substr(0, path.find(L'.'));
}

HRESULT Complete(IWbemObjectSink* pSink, HRESULT hr) {
    if (pSink)
        pSink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return hr;
}

HRESULT Enumerate(Provider& provider, MethodContext& context, LONG lFlags) {
    return provider.EnumerateInstances(&context, lFlags);
}

HRESULT Retrieve(Provider& provider, MethodContext& context, LONG lFlags) {
    CInstance* pInstance = Provider::CreateNewInstance(&context);
    if (!pInstance)
        return WBEM_E_FAILED;

    HRESULT hr = provider.GetObject(pInstance, lFlags);
    if (SUCCEEDED(hr))
        hr = pInstance->Commit();
    pInstance->Release();
    return hr;
}

}  // namespace

BOOL CWbemProviderGlue::FrameworkLoginDLL(PCWSTR pszName) {
    return Provider::Find(pszName) != nullptr;
}

BOOL CWbemProviderGlue::FrameworkLogoffDLL(PCWSTR) {
    return g_nServerUses == 0;
}

void* CWbemProviderGlue::FindInterface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IWbemServices)
        return static_cast<IWbemServices*>(this);
    return riid == IID_IWbemProviderInit ? static_cast<IWbemProviderInit*>(this) : nullptr;
}

STDMETHODIMP CWbemProviderGlue::Initialize(LPWSTR, LONG, LPWSTR, LPWSTR, IWbemServices* pNamespace,
                                           IWbemContext*, IWbemProviderInitSink* pInitSink) {
    if (!pNamespace || !pInitSink)
        return WBEM_E_INVALID_PARAMETER;
    pNamespace->AddRef();
    m_pNamespace.reset(pNamespace);
    pInitSink->SetStatus(WBEM_S_INITIALIZED, 0);
    return WBEM_S_NO_ERROR;
}

HRESULT CWbemProviderGlue::Dispatch(Operation operation, PCWSTR pszPath, LONG lFlags, IWbemContext* pCtx,
                                    IWbemObjectSink* pSink) {
    if (!pszPath || !pSink)
        return WBEM_E_INVALID_PARAMETER;
    if (!m_pNamespace)
        return WBEM_E_FAILED;
    Provider* pProvider = Provider::Find(GetClassOfPath(pszPath));
    if (!pProvider)
        return WBEM_E_INVALID_CLASS;

    BstrPtr bstrClass(SysAllocString(pProvider->GetName()));
    if (!bstrClass)
        return WBEM_E_OUT_OF_MEMORY;

    // By the context WMI knows this call for a part of the request, and does not queue it behind that.
    MethodContext context{nullptr, pSink};
    HRESULT hr = m_pNamespace->GetObject(bstrClass.get(), 0, pCtx, &context.pClass, nullptr);
    if (FAILED(hr))
        return hr;
    ComPtr<IWbemClassObject> pClass(context.pClass);
    return operation(*pProvider, context, lFlags);
}

STDMETHODIMP CWbemProviderGlue::CreateInstanceEnumAsync(BSTR bstrClass, LONG lFlags, IWbemContext* pCtx,
                                                        IWbemObjectSink* pSink) {
    return Complete(pSink, Dispatch(Enumerate, bstrClass, lFlags, pCtx, pSink));
}

STDMETHODIMP CWbemProviderGlue::GetObjectAsync(BSTR bstrPath, LONG lFlags, IWbemContext* pCtx,
                                               IWbemObjectSink* pSink) {
    return Complete(pSink, Dispatch(Retrieve, bstrPath, lFlags, pCtx, pSink));
}

STDMETHODIMP CWbemProviderGlue::ExecQueryAsync(BSTR, BSTR, LONG, IWbemContext*, IWbemObjectSink* pSink) {
    return Complete(pSink, WBEM_E_PROVIDER_NOT_CAPABLE);
}

STDMETHODIMP CWbemProviderGlue::PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*,
                                                 IWbemObjectSink* pSink) {
    return Complete(pSink, WBEM_E_PROVIDER_NOT_CAPABLE);
}

STDMETHODIMP CWbemProviderGlue::DeleteInstanceAsync(BSTR, LONG, IWbemContext*, IWbemObjectSink* pSink) {
    return Complete(pSink, WBEM_E_PROVIDER_NOT_CAPABLE);
}

STDMETHODIMP CWbemProviderGlue::ExecMethodAsync(BSTR, BSTR, LONG, IWbemContext*, IWbemClassObject*,
                                                IWbemObjectSink* pSink) {
    return Complete(pSink, WBEM_E_PROVIDER_NOT_CAPABLE);
}

void* CWbemGlueFactory::FindInterface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
}

STDMETHODIMP CWbemGlueFactory::CreateInstance(IUnknown* punkOuter, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    return punkOuter ? CLASS_E_NOAGGREGATION : CreateComObject<CWbemProviderGlue>(riid, ppv);
}

STDMETHODIMP CWbemGlueFactory::LockServer(BOOL fLock) {
    InterlockedExchangeAdd(&g_nServerUses, fLock ? 1 : -1);
    return S_OK;
}
