#include "yarrowen/timequery.h"

#include <string>

#include "classlib/autoclose.h"

namespace {

// Anyone may take the pipe's name while the service is away, so a silent server must not hold up the dialog.
constexpr DWORD REPLY_MS = 5000;

std::wstring GetPipePath(std::wstring_view server) {
    constexpr size_t PATH_CHARS = 500;  // with the NUL
    constexpr std::wstring_view PREFIX = L"\\\\", SUFFIX = L"\\pipe\\Zembrook";
    server = server.substr(0, PATH_CHARS - 1 - PREFIX.size() - SUFFIX.size());
    return std::wstring(PREFIX).append(server).append(SUFFIX);
}

// The pipe's server learns who asks, but may not act as that user.
HANDLE OpenPipe(std::wstring_view server) {
    return CreateFileW(GetPipePath(server).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// Gives up with ERROR_TIMEOUT when nothing comes in time.
DWORD ReadReply(HANDLE hPipe, SYSTEMTIME& st, DWORD& cbRead) {
    CAutoHandle hEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED o{};
    o.hEvent = hEvent;
    if (hEvent.IsInvalid() ||
        (!ReadFile(hPipe, &st, sizeof st, nullptr, &o) && GetLastError() != ERROR_IO_PENDING))
        return GetLastError();

    bool fInTime = WaitForSingleObject(hEvent, REPLY_MS) == WAIT_OBJECT_0;
    if (!fInTime)
        CancelIo(hPipe);
    // The read has to be over before its buffer and OVERLAPPED go; one that ended as it was cancelled counts.
    if (GetOverlappedResult(hPipe, &o, &cbRead, TRUE))
        return NO_ERROR;
    return fInTime ? GetLastError() : ERROR_TIMEOUT;
}

bool IsValidTime(const SYSTEMTIME& st) {
    FILETIME ft;
    return SystemTimeToFileTime(&st, &ft);
}

}  // namespace

DWORD QueryServerTime(std::wstring_view server, SYSTEMTIME& stUtc) {
    CAutoFile hPipe(OpenPipe(server));
    DWORD cbRead = 0;
    if (hPipe.IsInvalid())
        return GetLastError();
    if (DWORD dwErr = ReadReply(hPipe, stUtc, cbRead))
        return dwErr;
    return cbRead == sizeof stUtc && IsValidTime(stUtc) ? NO_ERROR : ERROR_INVALID_DATA;
}
