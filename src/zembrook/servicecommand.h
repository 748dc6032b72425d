// The command line of a service program: /install, /remove, /debug and /service.
#pragma once

#include "zembrook/servicestatus.h"

struct ServiceProgram {
    PCWSTR pszName;  // key name, display name and caption
    PCWSTR pszDescription;
    PCWSTR pszUsage;
    DWORD dwInstallAccess;  // has to include SERVICE_CHANGE_CONFIG
    LPSERVICE_MAIN_FUNCTIONW pfnServiceMain;
    CServiceStatus& status;
};

// Acts on each switch in turn, or shows the usage when there is none.
// Returns the process's exit code: the error of the first install or remove that failed.
int RunServiceCommandLine(const ServiceProgram& program);
