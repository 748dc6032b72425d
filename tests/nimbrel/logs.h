// Reading a log as its readers do, and the keys that sources are registered under.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/registry.h"
#include "tests/support/keys.h"

inline std::wstring GetSourceKey(const std::wstring& strSource, const std::wstring& strLog = L"Application") {
    return L"System\\CurrentControlSet\\Services\\EventLog\\" + strLog + L"\\" + strSource;
}

// The records of the application log, oldest first.
inline std::vector<std::vector<BYTE>> ReadApplicationLog() {
    CAutoClose<HANDLE, CloseEventLog> hLog(OpenEventLogW(nullptr, L"Application"));
    std::vector<BYTE> buffer(256 * 1024);
    DWORD cbRead = 0, cbNeeded;
    Ensure(ReadEventLogW(hLog, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer.data(),
                         buffer.size(), &cbRead, &cbNeeded) ||
               GetLastError() == ERROR_HANDLE_EOF,
           L"read the log");

    std::vector<std::vector<BYTE>> records;
    for (CByteView rest(buffer.data(), cbRead); rest.Size() > 0; rest = rest.From(records.back().size()))
        records.emplace_back(rest.Data(), rest.Data() + rest.Read<DWORD>().value());
    return records;
}
