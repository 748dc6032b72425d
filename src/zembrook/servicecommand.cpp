#include "zembrook/servicecommand.h"

#include <span>

#include "classlib/edge.h"
#include "classlib/text.h"

namespace {

constexpr size_t IMAGE_PATH_CHARS = 2 * MAX_PATH;  // with the NUL

DWORD InstallService(const ServiceProgram& program) {
    CAutoServiceHandle hSCM(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (hSCM.IsInvalid())
        return GetLastError();

    std::wstring strModule = GetModulePath();
    if (strModule.empty())
        return GetLastError();

    // Without the quotes, C:\Program.exe would be run in place of a service under C:\Program Files.
    std::wstring strImagePath = L'"' + strModule + L"\" /service";
    if (strImagePath.size() >= IMAGE_PATH_CHARS)
        return ERROR_FILENAME_EXCED_RANGE;

    CAutoServiceHandle hService(
        CreateServiceW(hSCM, program.pszName, program.pszName, program.dwInstallAccess,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                       strImagePath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (hService.IsInvalid())
        return GetLastError();

    SERVICE_DESCRIPTIONW description{const_cast<PWSTR>(program.pszDescription)};
    return ErrorOf(ChangeServiceConfig2W(hService, SERVICE_CONFIG_DESCRIPTION, &description));
}

DWORD RemoveService(const ServiceProgram& program) {
    CAutoServiceHandle hSCM(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (hSCM.IsInvalid())
        return GetLastError();

    CAutoServiceHandle hService(OpenServiceW(hSCM, program.pszName, DELETE));
    return ErrorOf(hService.IsValid() && DeleteService(hService));
}

DWORD RunSwitch(const ServiceProgram& program, PCWSTR pszArgument) {
    auto isSwitch = [pszArgument](PCWSTR pszName) {
        return (*pszArgument == L'-' || *pszArgument == L'/') && lstrcmpiW(pszArgument + 1, pszName) == 0;
    };

    if (isSwitch(L"install"))
        return InstallService(program);
    if (isSwitch(L"remove"))
        return RemoveService(program);

    if (isSwitch(L"debug")) {
        program.status.SetDebugMode();
        program.pfnServiceMain(0, nullptr);
    } else if (isSwitch(L"service")) {
        const SERVICE_TABLE_ENTRYW ServiceTable[] = {
            {const_cast<PWSTR>(program.pszName), program.pfnServiceMain}, {}};
        VERIFY(StartServiceCtrlDispatcherW(ServiceTable));
    }
    return NO_ERROR;
}

}  // namespace

int RunServiceCommandLine(const ServiceProgram& program) {
    return AtSystemEdge([&]() -> DWORD {
        int nArguments = 0;
        CAutoLocal<PWSTR*> ppszArguments(CommandLineToArgvW(GetCommandLineW(), &nArguments));
        if (nArguments < 2) {
            MessageBoxW(nullptr, program.pszUsage, program.pszName, MB_OK);
            return NO_ERROR;
        }

        DWORD dwFirstErr = NO_ERROR;
        for (PCWSTR pszArgument : std::span(ppszArguments + 1, nArguments - 1)) {
            DWORD dwErr = RunSwitch(program, pszArgument);
            if (dwFirstErr == NO_ERROR)
                dwFirstErr = dwErr;
        }
        return dwFirstErr;
    });
}
