// The running program, and services for it to work on.
#pragma once

#include "classlib/registry.h"
#include "dolvary/resource.h"
#include "dolvary/servicectrl.h"
#include "tests/support/service.h"
#include "tests/support/test.h"

struct Dolvary {
    explicit Dolvary(const std::wstring& strPath = StandinPath(L"Dolvary.exe")) : program(strPath) {
        WaitUntilIdle();
    }

    // Presses a button and returns the text of the box that it opens, once the program is ready for more.
    std::wstring Answer(int nID) const {
        dialog.BeginPress(nID);
        std::wstring strText = program.AnswerBox().strText;
        WaitUntilIdle();
        return strText;
    }

    // A sent message may be answered while a box is still closing; a posted one waits for the command's end.
    void WaitUntilIdle() const {
        WaitUntil(L"the box has closed", [&] { return IsWindowEnabled(dialog.Handle()); });
        PostMessageW(dialog.Control(IDC_STATUS), LB_SETHORIZONTALEXTENT, 1, 0);
        WaitUntil(L"the command is over",
                  [&] { return dialog.Send(IDC_STATUS, LB_GETHORIZONTALEXTENT) == 1; });
        dialog.Send(IDC_STATUS, LB_SETHORIZONTALEXTENT, 0);
    }

    void WaitForStatus(const std::wstring& strPart) const {
        WaitUntil(L"the last status line has " + strPart, [&] {
            Strings lines = dialog.Items(IDC_STATUS);
            return !lines.empty() && Contains(lines.back(), strPart);
        });
    }

    // Which of these controls are enabled.
    std::vector<int> Enabled(std::vector<int> ids) const {
        std::erase_if(ids, [&](int nID) { return !dialog.IsEnabled(nID); });
        return ids;
    }

    CProgram program;
    CWindow dialog = program.Dialog(L"Dolvary");
};

inline CScmCtrl& Manager() {
    static CScmCtrl scm(SC_MANAGER_ALL_ACCESS, nullptr);
    return scm;
}

// Installs a service; by default one that runs the recording service on demand.
inline void Install(PCWSTR pszName, ServiceConfig config = {}) {
    std::wstring strPath = L'"' + BuildPath(L"bin\\recordingservice.exe") + L'"';
    auto orDefault = [](DWORD& dw, DWORD dwDefault) { dw = dw == SERVICE_NO_CHANGE ? dwDefault : dw; };
    orDefault(config.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    orDefault(config.dwStartType, SERVICE_DEMAND_START);
    orDefault(config.dwErrorControl, SERVICE_ERROR_NORMAL);
    if (!config.pszBinaryPathName)
        config.pszBinaryPathName = strPath.c_str();
    Ensure(CServiceCtrl().Create(Manager(), pszName, config, 0), L"install "s + pszName);
}

// A service's failure actions as "period|message|command|type:delay,type:delay,".
inline std::wstring DescribeRecovery(PCWSTR pszName) {
    CServiceCtrl service(Manager(), TRUE, pszName, SERVICE_QUERY_CONFIG);
    const SERVICE_FAILURE_ACTIONSW* psfa = service.QueryFailureActions();
    if (!psfa)
        return L"unreadable";
    std::wstring str =
        FormatText(L"%u|%s|%s|", psfa->dwResetPeriod, psfa->lpRebootMsg ? psfa->lpRebootMsg : L"",
                   psfa->lpCommand ? psfa->lpCommand : L"");
    for (const SC_ACTION& action : std::span(psfa->lpsaActions, psfa->cActions))
        str += FormatText(L"%d:%u,", action.Type, action.Delay);
    return str;
}
