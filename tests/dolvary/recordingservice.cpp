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

void WINAPI Handler(DWORD dwControl) {
    Record(L"control " + std::to_wstring(dwControl));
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
