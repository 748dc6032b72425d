// Wexhollow: publishes the user's keystrokes, mouse moves and clicks as performance counters.
#include "classlib/text.h"
#include "gantrell/inputcounters.h"
#include "wexhollow/inputhooks.h"

namespace {

constexpr WCHAR COUNTER_DLL[] = L"07 Gantrell.dll";

int ShowBox(PCWSTR pszText, UINT uType) {
    return MessageBoxW(nullptr, pszText, PERF_APP_NAME, uType);
}

bool Ask(PCWSTR pszQuestion) {
    return ShowBox(pszQuestion, MB_YESNO) == IDYES;
}

void InstallCounters() {
    std::wstring strProgram = GetModulePath();
    size_t nBackslash = strProgram.rfind(L'\\');
    if (nBackslash != strProgram.npos)
        CPerfData::InstallPerfData((strProgram.substr(0, nBackslash + 1) + COUNTER_DLL).c_str());
}

void CollectCounters() {
    DWORD dwErr = CPerfData::OpenPerfData();
    if (dwErr != NO_ERROR && dwErr != ERROR_ALREADY_EXISTS) {
        std::wstring strText = FormatText(L"The performance counters could not be opened.\nError %u: %s",
                                          dwErr, GetSystemErrorText(dwErr).c_str());
        ShowBox(strText.c_str(), MB_OK | MB_ICONERROR);
        return;
    }

    // The box's message loop is what delivers the input to the hooks.
    CInputHooks hooks;
    do {
        ResetCounters();
    } while (
        ShowBox(L"Click \"Retry\"  to reset the counters.\nClick \"Cancel\" to terminate the application.",
                MB_RETRYCANCEL) == IDRETRY);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (Ask(L"Install Performance Counter Data into Registry?"))
        InstallCounters();
    if (Ask(L"Collect Performance Counter Data?"))
        CollectCounters();
    if (Ask(L"Remove Performance Counter Data from the Registry?"))
        CPerfData::UninstallPerfData();
    return 0;
}
