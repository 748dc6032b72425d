// The class Dunmere_Iskaldor, whose one instance names the time service and its pipe.
#include "iskaldor/framework/provider.h"

namespace {

class CTimeProvider : public Provider {
public:
    using Provider::Provider;

    HRESULT EnumerateInstances(MethodContext* pContext, long) override {
        CInstance* pInstance = CreateNewInstance(pContext);
        if (!pInstance)
            return WBEM_E_FAILED;

        Describe(*pInstance);
        HRESULT hr = pInstance->Commit();
        pInstance->Release();
        return hr;
    }

    HRESULT GetObject(CInstance* pInstance, long) override {
        Describe(*pInstance);
        return WBEM_S_NO_ERROR;
    }

private:
    static void Describe(CInstance& instance) {
        instance.SetCHString(L"Name", "Larkspire Time");
        instance.SetCHString(L"PipeName", "Zembrook");
    }
};

CTimeProvider g_timeProvider(L"Dunmere_Iskaldor", L"root\\cimv2");

}  // namespace
