// WMI's side of the provider interfaces: Wine's WMI loads no outside provider.
#pragma once

#include <windows.h>

#include <wbemprov.h>

#include <map>
#include <string>
#include <vector>

#include "iskaldor/framework/comobject.h"
#include "iskaldor/framework/unsupportedservices.h"

using Properties = std::map<std::wstring, std::wstring>;

// Counted in this program's own g_nServerUses, where a reference that the provider keeps shows.
template <class... Bases>
class CFake : public CComObject<Bases...> {
    void* FindInterface(REFIID) override { return nullptr; }
};

class CFakeObject : public CFake<IWbemClassObject> {
public:
    static inline bool sm_fCanSpawn = true;
    Properties m_properties;

    STDMETHODIMP SpawnInstance(LONG, IWbemClassObject** ppInstance) override {
        if (!sm_fCanSpawn)
            return WBEM_E_OUT_OF_MEMORY;
        *ppInstance = new CFakeObject;
        return S_OK;
    }

    STDMETHODIMP Put(LPCWSTR pszName, LONG, VARIANT* pValue, CIMTYPE) override {
        if (V_VT(pValue) != VT_BSTR)
            return WBEM_E_TYPE_MISMATCH;
        m_properties[pszName].assign(V_BSTR(pValue), SysStringLen(V_BSTR(pValue)));
        return S_OK;
    }

    STDMETHODIMP GetQualifierSet(IWbemQualifierSet**) override { return E_NOTIMPL; }
    STDMETHODIMP Get(LPCWSTR, LONG, VARIANT*, CIMTYPE*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Delete(LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override { return E_NOTIMPL; }
    STDMETHODIMP BeginEnumeration(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndEnumeration() override { return E_NOTIMPL; }
    STDMETHODIMP GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IWbemClassObject**) override { return E_NOTIMPL; }
    STDMETHODIMP GetObjectText(LONG, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SpawnDerivedClass(LONG, IWbemClassObject**) override { return E_NOTIMPL; }
    STDMETHODIMP CompareTo(LONG, IWbemClassObject*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPropertyOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP InheritsFrom(LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetMethod(LPCWSTR, LONG, IWbemClassObject**, IWbemClassObject**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteMethod(LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP BeginMethodEnumeration(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP EndMethodEnumeration() override { return E_NOTIMPL; }
    STDMETHODIMP GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMethodOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }
};

class CFakeNamespace : public CFake<CUnsupportedServices> {
public:
    STDMETHODIMP GetObject(BSTR bstrPath, LONG, IWbemContext*, IWbemClassObject** ppObject,
                           IWbemCallResult**) override {
        if (_wcsicmp(bstrPath, L"Dunmere_Iskaldor") != 0)
            return WBEM_E_NOT_FOUND;
        *ppObject = new CFakeObject;
        return S_OK;
    }
};

class CFakeSink : public CFake<IWbemObjectSink, IWbemProviderInitSink> {
public:
    HRESULT m_hrIndicate = S_OK;
    std::vector<Properties> m_instances;
    std::vector<HRESULT> m_statuses;

    STDMETHODIMP Indicate(LONG nObjects, IWbemClassObject** ppObjects) override {
        for (LONG n = 0; n < nObjects; n++)
            m_instances.push_back(static_cast<CFakeObject*>(ppObjects[n])->m_properties);
        return m_hrIndicate;
    }

    STDMETHODIMP SetStatus(LONG, HRESULT hr, BSTR, IWbemClassObject*) override { return SetStatus(hr, 0); }

    STDMETHODIMP SetStatus(LONG lStatus, LONG) override {
        m_statuses.push_back(lStatus);
        return S_OK;
    }
};
