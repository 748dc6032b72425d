// What the provider of one WMI class derives from, and the instances that it fills in.
#pragma once

#include <windows.h>

#include <wbemcli.h>

#include <string_view>

#include "iskaldor/framework/comobject.h"

// One request from WMI. It outlives the instances made for it.
struct MethodContext {
    IWbemClassObject* pClass;
    IWbemObjectSink* pSink;
};

class CInstance {
public:
    CInstance(ComPtr<IWbemClassObject> pObject, MethodContext* pContext)
        : m_pObject(std::move(pObject)), m_pContext(pContext) {}

    bool SetCHString(PCWSTR pszProperty, PCSTR pszValue);

    // Hands the instance to WMI.
    HRESULT Commit();

    void Release() { delete this; }

private:
    ~CInstance() = default;

    ComPtr<IWbemClassObject> m_pObject;
    MethodContext* m_pContext;
};

// A provider is a global object, known to the framework by its class's name. It is called on any thread, and
// throws nothing. Queries, writes, deletions and methods are refused on its behalf.
class Provider {
public:
    Provider(PCWSTR pszName, PCWSTR pszNamespace);

    virtual HRESULT EnumerateInstances(MethodContext* pContext, long lFlags) = 0;

    // Fills in a new instance, which the framework then commits.
    virtual HRESULT GetObject(CInstance* pInstance, long lFlags) = 0;

    // Null when WMI makes none.
    static CInstance* CreateNewInstance(MethodContext* pContext);

    // Names are compared without regard to case.
    static Provider* Find(std::wstring_view name);

    PCWSTR GetName() const { return m_pszName; }
    PCWSTR GetNamespace() const { return m_pszNamespace; }

protected:
    ~Provider() = default;

private:
    static inline Provider* sm_pFirst = nullptr;

    PCWSTR m_pszName;
    PCWSTR m_pszNamespace;
    Provider* m_pNext;
};
