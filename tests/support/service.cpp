#include "tests/support/service.h"

#include "classlib/growbuf.h"
#include "classlib/text.h"
#include "tests/support/wait.h"

namespace {

CAutoServiceHandle OpenByName(PCWSTR pszName) {
    CAutoServiceHandle hSCM(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return CAutoServiceHandle(OpenServiceW(hSCM, pszName, SERVICE_ALL_ACCESS));
}

}  // namespace

void InstallServiceProgram(const std::wstring& strPath) {
    Ensure(CProgram(strPath, L"/install").WaitForExit() == 0, L"install " + strPath);
}

CTestService::CTestService(PCWSTR pszName) : m_hService(OpenByName(pszName)) {
    Ensure(m_hService.IsValid(), FormatText(L"open the service %s", pszName));
}

bool CTestService::IsInstalled(PCWSTR pszName) {
    return OpenByName(pszName).IsValid();
}

SERVICE_STATUS_PROCESS CTestService::Status() const {
    SERVICE_STATUS_PROCESS status;
    DWORD cb;
    Ensure(QueryServiceStatusEx(m_hService, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof status, &cb),
           L"query the service");
    return status;
}

std::wstring CTestService::ImagePath() const {
    CGrowBuf<QUERY_SERVICE_CONFIGW> config;
    auto query = [&] {
        return ErrorOf(QueryServiceConfigW(m_hService, config, config.GetSize(), config.SizePtr()));
    };
    Ensure(GrowAndRetry(query, config) == NO_ERROR, L"read the service's configuration");
    return config.Data()->lpBinaryPathName;
}

std::wstring CTestService::Description() const {
    CGrowBuf<SERVICE_DESCRIPTIONW> info;
    auto query = [&] {
        return ErrorOf(QueryServiceConfig2W(m_hService, SERVICE_CONFIG_DESCRIPTION, info, info.GetSize(),
                                            info.SizePtr()));
    };
    Ensure(GrowAndRetry(query, info) == NO_ERROR, L"read the service's description");
    return info.Data()->lpDescription ? info.Data()->lpDescription : L"";
}

void CTestService::Start() const {
    Ensure(StartServiceW(m_hService, 0, nullptr), L"start the service");
    WaitForState(SERVICE_RUNNING);
}

void CTestService::Control(DWORD dwControl, DWORD dwFinalState) const {
    SERVICE_STATUS status;
    Ensure(ControlService(m_hService, dwControl, &status), FormatText(L"send control %u", dwControl));
    WaitForState(dwFinalState);
}

void CTestService::WaitForState(DWORD dwState) const {
    WaitUntil(FormatText(L"the service is in state %u", dwState),
              [&] { return Status().dwCurrentState == dwState; });
}

MessageBoxText CTestService::AnswerBox() const {
    // A desktop is opened by name within the process's own window station.
    HWINSTA hwinstaOwn = GetProcessWindowStation();
    CAutoClose<HWINSTA, CloseWindowStation> hwinsta(
        OpenWindowStationW(L"__wineservice_winstation", FALSE, WINSTA_ALL_ACCESS));
    Ensure(hwinsta.IsValid() && SetProcessWindowStation(hwinsta), L"open the services' window station");
    CAutoClose<HDESK, CloseDesktop> hdesk(OpenDesktopW(L"Default", 0, FALSE, GENERIC_ALL));
    SetProcessWindowStation(hwinstaOwn);
    Ensure(hdesk.IsValid(), L"open the services' desktop");
    return AnswerBoxOf(Status().dwProcessId, IDOK, hdesk);
}
