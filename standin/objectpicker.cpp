// The directory object picker. It follows a test's script; without one it offers the target computer's
// accounts in a menu.
#include <windows.h>

#include <objbase.h>
#include <objsel.h>

#include <span>

#include "standin/accountdatabase.h"

namespace {

template <class Interface, const IID& iid>
class CComObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == iid || riid == IID_IUnknown ? this : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_cRef; }

    STDMETHODIMP_(ULONG) Release() override {
        ULONG cRef = --m_cRef;
        if (cRef == 0)
            delete this;
        return cRef;
    }

protected:
    virtual ~CComObject() = default;

private:
    ULONG m_cRef = 1;
};

class CSelections : public CComObject<IDataObject, IID_IDataObject> {
public:
    explicit CSelections(StringList paths) : m_paths(std::move(paths)) {}

    STDMETHODIMP GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override {
        if (HRESULT hr = QueryGetData(pFormat); FAILED(hr))
            return hr;

        HGLOBAL hList = GlobalAlloc(GHND, sizeof(DS_SELECTION_LIST) + m_paths.size() * sizeof(DS_SELECTION));
        auto* pList = static_cast<DS_SELECTION_LIST*>(GlobalLock(hList));
        pList->cItems = m_paths.size();
        DS_SELECTION* pSelection = pList->aDsSelection;
        for (std::wstring& strPath : m_paths) {
            pSelection->pwzADsPath = strPath.data();
            pSelection->pwzName = strPath.data() + (strPath.rfind(L'/') + 1);
            pSelection++;
        }
        GlobalUnlock(hList);

        *pMedium = {};
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = hList;
        return S_OK;
    }

    STDMETHODIMP QueryGetData(FORMATETC* pFormat) override {
        if (pFormat->cfFormat != RegisterClipboardFormatW(CFSTR_DSOP_DS_SELECTION_LIST))
            return DV_E_FORMATETC;
        return pFormat->tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
    }

    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    StringList m_paths;
};

StringList AskUser(HWND hwndOwner, const CComputer& computer) {
    std::vector<StoredAccount> accounts = computer.Accounts();
    CAutoClose<HMENU, DestroyMenu> hMenu(CreatePopupMenu());
    for (size_t n = 0; n < accounts.size(); n++)
        AppendMenuW(hMenu, MF_STRING, n + 1, accounts[n].strName.c_str());

    POINT pt{};
    ClientToScreen(hwndOwner, &pt);
    int nChosen = TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, hwndOwner, nullptr);
    if (nChosen == 0)
        return {};
    return {L"WinNT://WORKGROUP/" + computer.Name() + L'/' + accounts[nChosen - 1].strName};
}

class CPicker : public CComObject<IDsObjectPicker, IID_IDsObjectPicker> {
public:
    STDMETHODIMP Initialize(DSOP_INIT_INFO* pInfo) override {
        if (pInfo->cbSize != sizeof *pInfo || pInfo->cDsScopeInfos == 0)
            return E_INVALIDARG;
        for (const DSOP_SCOPE_INIT_INFO& scope : std::span(pInfo->aDsScopeInfos, pInfo->cDsScopeInfos)) {
            if (scope.cbSize != sizeof scope || !scope.flType || !scope.FilterFlags.flDownlevel)
                return E_INVALIDARG;
        }

        m_target.emplace(pInfo->pwzTargetComputer);
        m_fMultiSelect = pInfo->flOptions & DSOP_FLAG_MULTISELECT;
        return HRESULT_FROM_WIN32(m_target->Admit(L"IDsObjectPicker"));
    }

    STDMETHODIMP InvokeDialog(HWND hwndOwner, IDataObject** ppSelections) override {
        *ppSelections = nullptr;
        if (!m_target || !IsWindow(hwndOwner))
            return E_UNEXPECTED;

        std::optional<StringList> script = m_target->ReadList(PICKER_SCRIPT_VALUE);
        m_target->DeleteList(PICKER_SCRIPT_VALUE);
        StringList paths = script ? *script : AskUser(hwndOwner, *m_target);
        if (paths.empty())
            return S_FALSE;
        if (!m_fMultiSelect)
            paths.resize(1);
        *ppSelections = new CSelections(std::move(paths));
        return S_OK;
    }

private:
    std::optional<CComputer> m_target;
    bool m_fMultiSelect = false;
};

}  // namespace

STANDIN HRESULT WINAPI Standin_CoCreateInstance(REFCLSID clsid, IUnknown* pOuter, DWORD dwContext,
                                                REFIID riid, void** ppv) {
    // Wine's picker never shows, but creating it makes the usual checks of the apartment and the arguments.
    HRESULT hr = CoCreateInstance(clsid, pOuter, dwContext, riid, ppv);
    if (FAILED(hr) || clsid != CLSID_DsObjectPicker)
        return hr;

    static_cast<IUnknown*>(*ppv)->Release();
    return CAutoInterface<IDsObjectPicker>(new CPicker)->QueryInterface(riid, ppv);
}
