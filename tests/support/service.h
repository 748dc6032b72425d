// An installed service, driven through the service control manager.
#pragma once

#include "classlib/autoclose.h"
#include "tests/support/program.h"

// Runs a service program's /install switch.
void InstallServiceProgram(const std::wstring& strPath);

class CTestService {
public:
    explicit CTestService(PCWSTR pszName);

    static bool IsInstalled(PCWSTR pszName);

    SC_HANDLE Handle() const { return m_hService; }
    SERVICE_STATUS_PROCESS Status() const;
    std::wstring ImagePath() const;
    std::wstring Description() const;

    // Each waits for the state that it leads to.
    void Start() const;
    void Stop() const { Control(SERVICE_CONTROL_STOP, SERVICE_STOPPED); }
    void Control(DWORD dwControl, DWORD dwFinalState) const;
    void WaitForState(DWORD dwState) const;

    // A service's message boxes open on a desktop of their own.
    MessageBoxText AnswerBox() const;

private:
    CAutoServiceHandle m_hService;
};
