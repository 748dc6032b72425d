// Iskaldor: the COM server that WMI loads for the time provider, and its registration.
#include <cstring>
#include <initializer_list>

#include "iskaldor/framework/glue.h"

namespace {

constexpr CLSID CLSID_TIME_PROVIDER = {
    0xccb338cc, 0xf3af, 0x4d80, {0x8b, 0xba, 0xd8, 0xba, 0x0f, 0x8c, 0x32, 0x5d}};
constexpr char CLASS_KEY[] = "SOFTWARE\\CLASSES\\CLSID\\{CCB338CC-F3AF-4D80-8BBA-D8BA0F8C325D}";
constexpr char SERVER_KEY[] =
    "SOFTWARE\\CLASSES\\CLSID\\{CCB338CC-F3AF-4D80-8BBA-D8BA0F8C325D}\\InprocServer32";
constexpr WCHAR FRAMEWORK_NAME[] = L"DUNMERE_ISKALDOR";

HMODULE g_hModule;

LSTATUS SetText(PCSTR pszKey, PCSTR pszValue, PCSTR pszText) {
    HKEY hkey;
    if (LSTATUS lErr = RegCreateKeyA(HKEY_LOCAL_MACHINE, pszKey, &hkey))
        return lErr;
    LSTATUS lErr = RegSetValueExA(hkey, pszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                                  std::strlen(pszText) + 1);
    RegCloseKey(hkey);
    return lErr;
}

LSTATUS RegisterClassAndServer() {
    char szPath[MAX_PATH];
    DWORD cch = GetModuleFileNameA(g_hModule, szPath, sizeof szPath);
    if (cch == 0 || cch == sizeof szPath)
        return cch ? ERROR_FILENAME_EXCED_RANGE : GetLastError();

    if (LSTATUS lErr = SetText(CLASS_KEY, nullptr, "Larkspire Zembrook WMI Provider"))
        return lErr;
    if (LSTATUS lErr = SetText(SERVER_KEY, nullptr, szPath))
        return lErr;
    return SetText(SERVER_KEY, "ThreadingModel", "Apartment");
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, void*) {
    if (dwReason != DLL_PROCESS_ATTACH)
        return TRUE;
    g_hModule = hModule;
    return CWbemProviderGlue::FrameworkLoginDLL(FRAMEWORK_NAME);
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_TIME_PROVIDER)
        return E_FAIL;
    return CreateComObject<CWbemGlueFactory>(riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return CWbemProviderGlue::FrameworkLogoffDLL(FRAMEWORK_NAME) ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    LSTATUS lErr = RegisterClassAndServer();
    return HRESULT_FROM_WIN32(lErr);
}

STDAPI DllUnregisterServer() {
    for (PCSTR pszKey : {SERVER_KEY, CLASS_KEY}) {
        LSTATUS lErr = RegDeleteKeyA(HKEY_LOCAL_MACHINE, pszKey);
        if (lErr != NO_ERROR && lErr != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32(lErr);
    }
    return S_OK;
}
