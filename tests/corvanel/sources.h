// Event sources that a test sets up and reports under.
#pragma once

#include "tests/halvestre/tables.h"
#include "tests/nimbrel/logs.h"

inline void RegisterFile(const std::wstring& strKey, PCWSTR pszValue, const std::wstring& strModules) {
    SetTestText(CreateTestKey(HKEY_LOCAL_MACHINE, strKey), pszValue, strModules);
}

inline void ReportWarning(PCWSTR pszSource, DWORD dwEventID, std::vector<PCWSTR> strings = {}) {
    CAutoClose<HANDLE, DeregisterEventSource> hSource(RegisterEventSourceW(nullptr, pszSource));
    Ensure(ReportEventW(hSource, EVENTLOG_WARNING_TYPE, 0, dwEventID, nullptr, strings.size(), 0,
                        strings.data(), nullptr),
           L"report an event");
}
