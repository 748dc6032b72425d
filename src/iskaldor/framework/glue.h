// The COM objects through which WMI reaches the DLL's providers.
#pragma once

#include <windows.h>

#include <wbemprov.h>

#include "iskaldor/framework/provider.h"
#include "iskaldor/framework/unsupportedservices.h"

class CWbemProviderGlue : public CComObject<CUnsupportedServices, IWbemProviderInit> {
public:
    // FALSE when the DLL has no provider of that name.
    static BOOL FrameworkLoginDLL(PCWSTR pszName);

    // TRUE when nothing of the DLL is in use. COM may ask at any time, so it changes nothing.
    static BOOL FrameworkLogoffDLL(PCWSTR pszName);

    STDMETHODIMP Initialize(LPWSTR pszUser, LONG lFlags, LPWSTR pszNamespace, LPWSTR pszLocale,
                            IWbemServices* pNamespace, IWbemContext* pCtx,
                            IWbemProviderInitSink* pInitSink) override;

    // Each request is answered before it returns, to the sink and in the result alike.
    STDMETHODIMP CreateInstanceEnumAsync(BSTR bstrClass, LONG lFlags, IWbemContext* pCtx,
                                         IWbemObjectSink* pSink) override;
    STDMETHODIMP GetObjectAsync(BSTR bstrPath, LONG lFlags, IWbemContext* pCtx,
                                IWbemObjectSink* pSink) override;
    STDMETHODIMP ExecQueryAsync(BSTR, BSTR, LONG, IWbemContext*, IWbemObjectSink* pSink) override;
    STDMETHODIMP PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink* pSink) override;
    STDMETHODIMP DeleteInstanceAsync(BSTR, LONG, IWbemContext*, IWbemObjectSink* pSink) override;
    STDMETHODIMP ExecMethodAsync(BSTR, BSTR, LONG, IWbemContext*, IWbemClassObject*,
                                 IWbemObjectSink* pSink) override;

private:
    using Operation = HRESULT(Provider& provider, MethodContext& context, LONG lFlags);

    void* FindInterface(REFIID riid) override;
    HRESULT Dispatch(Operation operation, PCWSTR pszPath, LONG lFlags, IWbemContext* pCtx,
                     IWbemObjectSink* pSink);

    ComPtr<IWbemServices> m_pNamespace;
};

class CWbemGlueFactory : public CComObject<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* punkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

private:
    void* FindInterface(REFIID riid) override;
};
