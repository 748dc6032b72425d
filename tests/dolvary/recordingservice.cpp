#include "tests/dolvary/recordingservice.h"

#include <span>

#include "classlib/autoclose.h"
#include "classlib/registry.h"

namespace {

SERVICE_STATUS_HANDLE g_hStatus;

void Record(const std::wstring& strHeard) {
    CAutoRegKey hkey;
    RegCreateKeyW(HKEY_LOCAL_MACHINE, RECORDING_KEY, hkey.Receive());
    SetRegistryText(hkey, RECORDING_VALUE, strHeard);
}

void Report(DWORD dwState) {
    SERVICE_STATUS ss{
        SERVICE_WIN32_OWN_PROCESS, dwState, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PARAMCHANGE, 0, 0, 0, 0};
    SetServiceStatus(g_hStatus, &ss);
}

// A handler has to return at once, so the rest of a slow stop happens on a thread of its own.
DWORD WINAPI StopWithCodes(void*) {
    CAutoHandle hMayStop(OpenEventW(SYNCHRONIZE, FALSE, MAY_STOP_EVENT));
    WaitForSingleObject(hMayStop, 60'000);
    SERVICE_STATUS ss{
        SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, 4242, 0, 0};
    SetServiceStatus(g_hStatus, &ss);
    return 0;
}

void WINAPI Handler(DWORD dwControl) {
    Record(L"control " + std::to_wstring(dwControl));
    if (dwControl == STOP_WITH_CODES) {
        SERVICE_STATUS ss{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOP_PENDING, 0, NO_ERROR, 0, 3, 7000};
        SetServiceStatus(g_hStatus, &ss);
        CloseHandle(CreateThread(nullptr, 0, StopWithCodes, nullptr, 0, nullptr));
        return;
    }
    Report(dwControl == SERVICE_CONTROL_STOP ? SERVICE_STOPPED : SERVICE_RUNNING);
}

void WINAPI ServiceMain(DWORD nArguments, PWSTR* ppszArguments) {
    std::wstring strHeard = L"start";
    for (PCWSTR psz : std::span(ppszArguments, nArguments).subspan(1))
        strHeard.append(L"[").append(psz).append(L"]");
    Record(strHeard);
    g_hStatus = RegisterServiceCtrlHandlerW(ppszArguments[0], Handler);
    Report(SERVICE_RUNNING);
}

}  // namespace

int main() {
    WCHAR szName[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{szName, ServiceMain}, {}};
    return !StartServiceCtrlDispatcherW(table);
}
