// Reference counting for the DLL's COM objects, and holders for what they own.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <memory>
#include <new>

struct ComDeleter {
    void operator()(IUnknown* punk) const { punk->Release(); }
    void operator()(BSTR bstr) const { SysFreeString(bstr); }
};

template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComDeleter>;
using BstrPtr = std::unique_ptr<OLECHAR, ComDeleter>;

// Live objects and server locks: the DLL has to stay while there are any.
inline LONG g_nServerUses = 0;

// An object with these bases, born with one reference.
template <class... Bases>
class CComObject : public Bases... {
public:
    CComObject() { InterlockedIncrement(&g_nServerUses); }
    virtual ~CComObject() { InterlockedDecrement(&g_nServerUses); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = FindInterface(riid);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }

    STDMETHODIMP_(ULONG) Release() override {
        LONG cRef = InterlockedDecrement(&m_cRef);
        if (cRef == 0)
            delete this;
        return cRef;
    }

protected:
    // Null for an interface that the object lacks.
    virtual void* FindInterface(REFIID riid) = 0;

private:
    LONG m_cRef = 1;
};

template <class Object>
HRESULT CreateComObject(REFIID riid, void** ppv) {
    Object* pObject = new (std::nothrow) Object;
    if (!pObject)
        return E_OUTOFMEMORY;
    HRESULT hr = pObject->QueryInterface(riid, ppv);
    pObject->Release();
    return hr;
}
