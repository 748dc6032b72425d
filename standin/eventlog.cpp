// The event log: Wine's accepts every report and keeps none. This one is read forwards only, and never wraps.
// A reader holds the block that it reads in, so that a record costs it no more than the system's log does.
#include "standin/eventlog.h"

#include <ctime>
#include <map>
#include <memory>

#include "classlib/common.h"
#include "classlib/rounding.h"
#include "classlib/thread.h"

namespace {

constexpr DWORD RECORD_SIGNATURE = 0x654C664C;
constexpr size_t MAX_STRING_CHARS = 31'839;
constexpr DWORD MAX_DATA_BYTES = 61'440;

// Pulses an event whenever a log's key changes.
class CNotifier {
public:
    CNotifier(HKEY hkeyLog, HANDLE hEvent) : m_hkeyLog(hkeyLog), m_hEvent(hEvent) {
        Subscribe();
        m_hThread = StartThread<Run>(this);
    }

    ~CNotifier() {
        SetEvent(m_hStop);
        WaitForSingleObject(m_hThread, INFINITE);
    }

private:
    void Subscribe() {
        RegNotifyChangeKeyValue(m_hkeyLog, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_hChanged, TRUE);
    }

    // A pulse is lost on a thread that is between two waits. A second one follows, so that no test
    // depends on the scheduler.
    static unsigned Run(CNotifier* pThis) {
        constexpr DWORD ECHO_MS = 1000;
        const HANDLE ah[] = {pThis->m_hStop, pThis->m_hChanged};
        for (DWORD dwTimeout = INFINITE;;) {
            DWORD dwWait = WaitForMultipleObjects(std::size(ah), ah, FALSE, dwTimeout);
            bool fChanged = dwWait == WAIT_OBJECT_0 + 1;
            if (fChanged)
                pThis->Subscribe();
            else if (dwWait != WAIT_TIMEOUT)
                return 0;
            PulseEvent(pThis->m_hEvent);
            dwTimeout = fChanged ? ECHO_MS : INFINITE;
        }
    }

    HKEY m_hkeyLog;
    HANDLE m_hEvent;
    CAutoHandle m_hStop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CAutoHandle m_hChanged{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    CAutoHandle m_hThread;
};

struct LogHandle {
    CAutoRegKey hkeyLog;
    std::optional<std::wstring> strSource;  // a writer has one, a reader has none
    DWORD nNextRecord = 1;
    DWORD nCounted = 0;  // records that the log held when it was last asked
    // The block of the next record, or of the last one read, as it was read.
    DWORD nBlock = 0;
    std::vector<BYTE> block;
    size_t nOffset = 0;  // of the next record in the block
    std::optional<CNotifier> notifier;
};

CCriticalSection g_lock;
std::map<HANDLE, std::unique_ptr<LogHandle>> g_handles;

HANDLE Refuse(DWORD dwErr) {
    SetLastError(dwErr);
    return nullptr;
}

HANDLE OpenHandle(PCWSTR pszLog, std::optional<std::wstring> strSource) {
    auto pLog = std::make_unique<LogHandle>();
    pLog->hkeyLog = OpenLogStore(pszLog);
    pLog->strSource = std::move(strSource);
    if (pLog->hkeyLog.IsInvalid())
        return Refuse(ERROR_ACCESS_DENIED);

    CAutoLock lock(g_lock);
    HANDLE h = pLog.get();
    g_handles[h] = std::move(pLog);
    return h;
}

LogHandle* FindHandle(HANDLE h) {
    CAutoLock lock(g_lock);
    return g_handles.contains(h) ? static_cast<LogHandle*>(h) : nullptr;
}

bool IsSourceOf(PCWSTR pszLog, PCWSTR pszSource) {
    std::wstring strKey =
        FormatText(L"System\\CurrentControlSet\\Services\\EventLog\\%s\\%s", pszLog, pszSource);
    CAutoRegKey hkey;
    return _wcsicmp(pszLog, pszSource) == 0 ||
           RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, hkey.Receive()) == NO_ERROR;
}

// An EVENTLOGRECORD whose variable parts are added in their order.
class CRecordBuilder {
public:
    // Each returns the offset of what it has added.
    DWORD Add(const void* pv, size_t cb) {
        auto pb = static_cast<const BYTE*>(pv);
        m_bytes.insert(m_bytes.end(), pb, pb + cb);
        return m_bytes.size() - cb;
    }
    DWORD Add(const std::wstring& str) { return Add(str.c_str(), (str.size() + 1) * sizeof(WCHAR)); }

    DWORD Size() const { return m_bytes.size(); }
    void Align() { m_bytes.resize(RoundUp(m_bytes.size(), sizeof(DWORD))); }

    std::vector<BYTE> Finish(EVENTLOGRECORD elr) {
        Align();
        elr.Length = Size() + sizeof elr.Length;
        Add(&elr.Length, sizeof elr.Length);
        std::memcpy(m_bytes.data(), &elr, sizeof elr);
        return m_bytes;
    }

private:
    std::vector<BYTE> m_bytes = std::vector<BYTE>(sizeof(EVENTLOGRECORD));
};

// The next record, from the block in hand while it has one, else from the block that begins with it or the
// one in hand as it has grown since.
DWORD PeekRecord(LogHandle& log, CByteView& record) {
    if (log.nNextRecord > log.nCounted) {
        log.nCounted = CountLogRecords(log.hkeyLog);
        if (log.nNextRecord > log.nCounted)
            return ERROR_HANDLE_EOF;
    }

    size_t nOffset = log.nOffset;
    if (!ReadBlockEntry(log.block, nOffset)) {
        RegistryValue stored;
        if (QueryRegistryValue(log.hkeyLog, GetBlockValueName(log.nNextRecord).c_str(), stored) == NO_ERROR) {
            log.nBlock = log.nNextRecord;
            log.nOffset = 0;
        } else if (QueryRegistryValue(log.hkeyLog, GetBlockValueName(log.nBlock).c_str(), stored) !=
                   NO_ERROR) {
            return ERROR_EVENTLOG_FILE_CORRUPT;
        }
        log.block = std::move(stored.data);
    }
    nOffset = log.nOffset;
    std::optional<CByteView> entry = ReadBlockEntry(log.block, nOffset);
    if (!entry)
        return ERROR_EVENTLOG_FILE_CORRUPT;
    record = *entry;
    return NO_ERROR;
}

void SkipRecord(LogHandle& log) {
    ReadBlockEntry(log.block, log.nOffset);
    log.nNextRecord++;
}

}  // namespace

STANDIN HANDLE WINAPI Standin_RegisterEventSourceW(LPCWSTR pszServer, LPCWSTR pszSource) {
    if (!IsLocalMachine(pszServer))
        return Refuse(RPC_S_SERVER_UNAVAILABLE);
    if (IsSourceOf(L"Security", pszSource))
        return Refuse(ERROR_ACCESS_DENIED);  // only the system writes there
    return OpenHandle(IsSourceOf(L"System", pszSource) ? L"System" : L"Application", pszSource);
}

STANDIN HANDLE WINAPI Standin_OpenEventLogW(LPCWSTR pszServer, LPCWSTR pszLog) {
    if (!IsLocalMachine(pszServer))
        return Refuse(RPC_S_SERVER_UNAVAILABLE);
    // Windows, too, opens the application log for a name that it does not know.
    bool fKnown = _wcsicmp(pszLog, L"System") == 0 || _wcsicmp(pszLog, L"Security") == 0;
    return OpenHandle(fKnown ? pszLog : L"Application", std::nullopt);
}

STANDIN BOOL WINAPI Standin_CloseEventLog(HANDLE hEventLog) {
    CAutoLock lock(g_lock);
    return g_handles.erase(hEventLog) || FailWith(ERROR_INVALID_HANDLE);
}

STANDIN BOOL WINAPI Standin_DeregisterEventSource(HANDLE hEventLog) {
    return Standin_CloseEventLog(hEventLog);
}

STANDIN BOOL WINAPI Standin_ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID,
                                         PSID psidUser, WORD wNumStrings, DWORD cbData, LPCWSTR* ppszStrings,
                                         LPVOID pvData) {
    LogHandle* pLog = FindHandle(hEventLog);
    if (!pLog || !pLog->strSource)
        return FailWith(pLog ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    if ((wNumStrings && !ppszStrings) || (cbData && !pvData) || (psidUser && !IsValidSid(psidUser)))
        return FailWith(ERROR_INVALID_PARAMETER);
    if (cbData > MAX_DATA_BYTES)
        return FailWith(RPC_S_INVALID_BOUND);

    EVENTLOGRECORD elr{};
    elr.Reserved = RECORD_SIGNATURE;
    elr.TimeGenerated = elr.TimeWritten = std::time(nullptr);
    elr.EventID = dwEventID;
    elr.EventType = wType;
    elr.EventCategory = wCategory;
    elr.NumStrings = wNumStrings;
    elr.UserSidLength = psidUser ? GetLengthSid(psidUser) : 0;
    elr.DataLength = cbData;

    CRecordBuilder builder;
    builder.Add(*pLog->strSource);
    builder.Add(GetLocalComputerName());
    builder.Align();
    elr.UserSidOffset = builder.Add(psidUser, elr.UserSidLength);
    elr.StringOffset = builder.Size();
    for (PCWSTR psz : std::span(ppszStrings, wNumStrings)) {
        if (wcslen(psz) > MAX_STRING_CHARS)
            return FailWith(ERROR_INVALID_PARAMETER);
        builder.Add(psz);
    }
    elr.DataOffset = builder.Add(pvData, cbData);

    DWORD dwErr = AppendToLogStore(pLog->hkeyLog, builder.Finish(elr));
    return dwErr == NO_ERROR || FailWith(dwErr);
}

STANDIN BOOL WINAPI Standin_ReadEventLogW(HANDLE hEventLog, DWORD dwFlags, DWORD, LPVOID pvBuffer,
                                          DWORD cbBuffer, DWORD* pcbRead, DWORD* pcbNeeded) {
    LogHandle* pLog = FindHandle(hEventLog);
    if (!pLog || pLog->strSource)
        return FailWith(pLog ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    if (!pvBuffer || dwFlags != (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ))
        return FailWith(ERROR_INVALID_PARAMETER);

    // As many whole records as fit.
    *pcbRead = *pcbNeeded = 0;
    for (;;) {
        CByteView record;
        if (DWORD dwErr = PeekRecord(*pLog, record))
            return *pcbRead || FailWith(dwErr);
        if (record.Size() > cbBuffer - *pcbRead) {
            if (*pcbRead)
                return TRUE;
            *pcbNeeded = record.Size();
            return FailWith(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(static_cast<BYTE*>(pvBuffer) + *pcbRead, record.Data(), record.Size());
        *pcbRead += record.Size();
        SkipRecord(*pLog);
    }
}

STANDIN BOOL WINAPI Standin_NotifyChangeEventLog(HANDLE hEventLog, HANDLE hEvent) {
    LogHandle* pLog = FindHandle(hEventLog);
    if (!pLog || !hEvent)
        return FailWith(ERROR_INVALID_HANDLE);
    pLog->notifier.emplace(pLog->hkeyLog, hEvent);
    return TRUE;
}
