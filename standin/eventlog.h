// Where the stand-in keeps the event logs, for tests that plant records which no honest writer would.
// A log is a key: its default value counts the records, and each record is a value named by its number.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/byteview.h"
#include "classlib/registry.h"
#include "classlib/text.h"
#include "standin/standin.h"

inline CAutoRegKey OpenLogStore(PCWSTR pszLog) {
    return OpenStandinKey(FormatText(L"EventLog\\%s", pszLog));
}

inline std::wstring GetRecordValueName(DWORD nRecord) {
    return FormatText(L"%010u", nRecord);
}

// Gives the record its number and stores it. Returns a Win32 error code.
inline DWORD AppendToLogStore(HKEY hkeyLog, std::vector<BYTE> record) {
    CAutoHandle hMutex(CreateMutexW(nullptr, FALSE, L"Global\\Larkspire Stand-in EventLog"));
    WaitForSingleObject(hMutex, INFINITE);

    DWORD nRecord = 0, cb = sizeof nRecord;
    RegQueryValueExW(hkeyLog, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&nRecord), &cb);
    nRecord++;
    if (record.size() >= sizeof(EVENTLOGRECORD))
        reinterpret_cast<EVENTLOGRECORD*>(record.data())->RecordNumber = nRecord;
    DWORD dwErr = RegSetValueExW(hkeyLog, GetRecordValueName(nRecord).c_str(), 0, REG_BINARY, record.data(),
                                 record.size());
    if (dwErr == NO_ERROR)
        dwErr = SetRegistryDword(hkeyLog, nullptr, nRecord);

    ReleaseMutex(hMutex);
    return dwErr;
}
