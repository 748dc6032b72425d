// One event source of the "Application" log: its registration, and the events reported under its name.
// An object serves one thread at a time.
#pragma once

#include "classlib/autoclose.h"

class CEventLog {
public:
    // Whose SID an event carries. A thread that is not impersonating has none of its own.
    enum REPORTEVENTUSER : int { REUSER_NOTAPPLICABLE, REUSER_PROCESS, REUSER_THREAD };

    // The name has to outlive the object.
    explicit CEventLog(PCWSTR pszAppName) : m_pszAppName(pszAppName) {}

    // Tells readers of the log where the source's texts are. A null file is the running program.
    // Nothing is deleted or rolled back.
    BOOL Install(DWORD dwTypesSupported, PCWSTR pszEventFile = nullptr, PCWSTR pszParameterFile = nullptr,
                 DWORD dwCategoryCount = 0, PCWSTR pszCategoryFile = nullptr);
    BOOL Uninstall();

    // Works with or without a registration.
    BOOL ReportEventW(WORD wType, WORD wCategory, DWORD dwEventID,
                      REPORTEVENTUSER user = REUSER_NOTAPPLICABLE, WORD wNumStrings = 0,
                      PCWSTR* ppszStrings = nullptr, DWORD cbData = 0, void* pvData = nullptr);

private:
    PCWSTR m_pszAppName;
    CAutoClose<HANDLE, DeregisterEventSource> m_hEventLog;  // from the first report on
};
