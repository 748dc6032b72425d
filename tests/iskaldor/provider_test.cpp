#include "classlib/registry.h"
#include "tests/iskaldor/fakewmi.h"
#include "tests/support/keydacl.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

namespace {

const std::wstring ISKALDOR = ProductPath(L"Iskaldor.dll");
const std::wstring CLASSES_KEY = L"SOFTWARE\\Classes\\CLSID\\";

// From the MOF file, so that it and the DLL cannot drift apart.
std::wstring GetClassIdText() {
    std::wstring strMof = ToWide(CByteView(ReadWholeFile(ProductPath(L"Iskaldor.mof"))).ReadText<char>());
    return strMof.substr(strMof.find(L"\"{") + 1, 38);
}

CLSID GetClassId() {
    CLSID clsid;
    REQUIRE(CLSIDFromString(GetClassIdText().c_str(), &clsid) == S_OK);
    return clsid;
}

DWORD RunRegsvr32(const std::wstring& strSwitches) {
    return CProgram(L"C:\\windows\\system32\\regsvr32.exe", strSwitches + L" \"" + ISKALDOR + L"\"")
        .WaitForExit();
}

template <class Function>
Function* Export(PCSTR pszName) {
    static HMODULE hModule = LoadLibraryW(ISKALDOR.c_str());
    void* pv = reinterpret_cast<void*>(GetProcAddress(hModule, pszName));
    Ensure(pv, L"find the export");
    return reinterpret_cast<Function*>(pv);
}

HRESULT Call(PCSTR pszName) {
    return Export<HRESULT WINAPI()>(pszName)();
}

CAutoRegKey OpenClassKey(PCWSTR pszSubkey = L"") {
    CAutoRegKey hkey;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, (CLASSES_KEY + GetClassIdText() + pszSubkey).c_str(), 0, KEY_ALL_ACCESS,
                  hkey.Receive());
    return hkey;
}

// The instances that a request delivers. It has to end with one status, which is also its result.
std::vector<Properties> Request(HRESULT hrExpected, PCWSTR pszText,
                                const std::function<HRESULT(BSTR, CFakeSink*)>& request) {
    CFakeSink sink;
    CHECK(request(BstrPtr(SysAllocString(pszText)).get(), &sink) == hrExpected);
    CHECK(sink.m_statuses == std::vector{hrExpected});
    return sink.m_instances;
}

void CheckInstances(IWbemServices* p) {
    const std::vector<Properties> THE_INSTANCE = {{{L"Name", L"Larkspire Time"}, {L"PipeName", L"Zembrook"}}};
    auto enumerate = [p](BSTR bstr, CFakeSink* pSink) {
        return p->CreateInstanceEnumAsync(bstr, 0, nullptr, pSink);
    };
    auto get = [p](BSTR bstr, CFakeSink* pSink) { return p->GetObjectAsync(bstr, 0, nullptr, pSink); };

    CHECK(Request(S_OK, L"dunmere_iskaldor", enumerate) == THE_INSTANCE);
    for (PCWSTR pszPath : {L"Dunmere_Iskaldor.Name=\"Larkspire Time\"", L"Dunmere_Iskaldor=\"a.b\"",
                           L"\\\\.\\root\\cimv2:Dunmere_Iskaldor.Name=\"c:d\""})
        CHECK(Request(S_OK, pszPath, get) == THE_INSTANCE);

    CHECK(Request(WBEM_E_INVALID_CLASS, L"Dunmere", enumerate).empty());
    CHECK(Request(WBEM_E_INVALID_PARAMETER, nullptr, get).empty());
    Request(WBEM_E_CALL_CANCELLED, L"Dunmere_Iskaldor", [&](BSTR bstr, CFakeSink* pSink) {
        pSink->m_hrIndicate = WBEM_E_CALL_CANCELLED;
        return enumerate(bstr, pSink);
    });

    CFakeObject::sm_fCanSpawn = false;
    CHECK(Request(WBEM_E_FAILED, L"Dunmere_Iskaldor", enumerate).empty());
    CHECK(Request(WBEM_E_FAILED, L"Dunmere_Iskaldor", get).empty());
}

void CheckRefusals(IWbemServices* p) {
    const std::function<HRESULT(BSTR, CFakeSink*)> REQUESTS[] = {
        [p](BSTR bstr, CFakeSink* pSink) { return p->ExecQueryAsync(bstr, bstr, 0, nullptr, pSink); },
        [p](BSTR, CFakeSink* pSink) { return p->PutInstanceAsync(nullptr, 0, nullptr, pSink); },
        [p](BSTR bstr, CFakeSink* pSink) { return p->DeleteInstanceAsync(bstr, 0, nullptr, pSink); },
        [p](BSTR bstr, CFakeSink* pSink) {
            return p->ExecMethodAsync(bstr, bstr, 0, nullptr, nullptr, pSink);
        },
    };
    for (const auto& request : REQUESTS)
        CHECK(Request(WBEM_E_PROVIDER_NOT_CAPABLE, L"Dunmere_Iskaldor", request).empty());
}

}  // namespace

SYSTEM_TEST("the provider is registered, serves its one instance, refuses the rest and lets go") {
    REQUIRE(RunRegsvr32(L"/s") == 0);
    CoInitialize(nullptr);
    {
        CAutoInterface<IWbemProviderInit> pInit;
        REQUIRE(CoCreateInstance(GetClassId(), nullptr, CLSCTX_INPROC_SERVER, IID_IWbemProviderInit,
                                 reinterpret_cast<void**>(pInit.Receive())) == S_OK);
        CFakeSink sink;
        WCHAR szNamespace[] = L"root\\cimv2";
        CHECK(pInit->Initialize(nullptr, 0, szNamespace, nullptr,
                                ComPtr<IWbemServices>(new CFakeNamespace).get(), nullptr, &sink) == S_OK);
        CHECK(sink.m_statuses == std::vector<HRESULT>{WBEM_S_INITIALIZED});

        CAutoInterface<IWbemServices> pServices;
        REQUIRE(pInit->QueryInterface(IID_IWbemServices, reinterpret_cast<void**>(pServices.Receive())) ==
                S_OK);
        CheckInstances(pServices);
        CheckRefusals(pServices);
        CHECK(Call("DllCanUnloadNow") == S_FALSE);
    }
    CHECK(g_nServerUses == 0);
    CHECK(Call("DllCanUnloadNow") == S_OK);

    CHECK(RunRegsvr32(L"/s /u") == 0);
    CHECK(OpenClassKey().IsInvalid());
}

TEST_CASE("only the provider's class has a factory, and a lock on it keeps the DLL") {
    auto getClassObject = Export<decltype(DllGetClassObject)>("DllGetClassObject");
    void* pv = &pv;
    CHECK(getClassObject(IID_IUnknown, IID_IClassFactory, &pv) == E_FAIL);
    CHECK(pv == nullptr);
    pv = &pv;
    CHECK(getClassObject(GetClassId(), IID_IWbemServices, &pv) == E_NOINTERFACE);
    CHECK(pv == nullptr);

    for (BOOL fLock : {TRUE, FALSE}) {
        REQUIRE(getClassObject(GetClassId(), IID_IClassFactory, &pv) == S_OK);
        ComPtr<IClassFactory>(static_cast<IClassFactory*>(pv))->LockServer(fLock);
        CHECK(Call("DllCanUnloadNow") == (fLock ? S_FALSE : S_OK));
    }
}

SYSTEM_TEST("registration can be repeated, and reports what the registry refuses") {
    CHECK(Call("DllUnregisterServer") == S_OK);
    CHECK(Call("DllRegisterServer") == S_OK);
    CHECK(Call("DllRegisterServer") == S_OK);
    CAutoRegKey hkeyServer = OpenClassKey(L"\\InprocServer32");
    CHECK(ReadTestText(OpenClassKey()) == L"Larkspire Zembrook WMI Provider");
    CHECK(ReadTestText(hkeyServer) == GetModulePath(GetModuleHandleW(L"Iskaldor.dll")));
    CHECK(ReadTestText(hkeyServer, L"ThreadingModel") == L"Apartment");

    SetKeyDacl(hkeyServer, L"D:(D;;0x10002;;;WD)(A;;KR;;;WD)");
    CHECK(Call("DllRegisterServer") == E_ACCESSDENIED);

    // A key with a subkey cannot be deleted.
    SetKeyDacl(hkeyServer, L"D:(A;;KA;;;WD)");
    RegCreateKeyW(OpenClassKey(), L"Foreign", hkeyServer.Receive());
    CHECK(Call("DllUnregisterServer") == E_ACCESSDENIED);
    CHECK(OpenClassKey(L"\\InprocServer32").IsInvalid());
}
