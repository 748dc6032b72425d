// Gantrell: the DLL that the system loads into whichever process reads the input counters.
#include "classlib/thread.h"
#include "gantrell/inputcounters.h"

namespace {

// Anyone can tamper with the optex, so it is not what keeps the host's own threads apart.
CCriticalSection g_csHost;

}  // namespace

extern "C" DWORD APIENTRY PerfData_Open(PWSTR) {
    CAutoLock lock(g_csHost);
    if (!g_PerfData.IsOpen())
        CatchAll(CPerfData::OpenPerfData);
    return ERROR_SUCCESS;
}

extern "C" DWORD APIENTRY PerfData_Collect(PWSTR pszValueName, void** ppvData, DWORD* pcbData,
                                           DWORD* pnObjects) {
    CAutoLock lock(g_csHost);
    return CPerfData::CollectGuarded(pszValueName, ppvData, pcbData, pnObjects);
}

extern "C" DWORD APIENTRY PerfData_Close() {
    return ERROR_SUCCESS;
}
