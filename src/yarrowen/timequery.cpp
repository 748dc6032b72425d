#include "yarrowen/timequery.h"

#include <string>

#include "classlib/autoclose.h"

namespace {

std::wstring GetPipePath(std::wstring_view server) {
    constexpr size_t PATH_CHARS = 500;  // with the NUL
    constexpr std::wstring_view PREFIX = L"\\\\", SUFFIX = L"\\pipe\\Zembrook";
    server = server.substr(0, PATH_CHARS - 1 - PREFIX.size() - SUFFIX.size());
    return std::wstring(PREFIX).append(server).append(SUFFIX);
}

bool IsValidTime(const SYSTEMTIME& st) {
    FILETIME ft;
    return SystemTimeToFileTime(&st, &ft);
}

}  // namespace

DWORD QueryServerTime(std::wstring_view server, SYSTEMTIME& stUtc) {
    CAutoFile hPipe(
        CreateFileW(GetPipePath(server).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD cbRead;
    if (hPipe.IsInvalid() || !ReadFile(hPipe, &stUtc, sizeof stUtc, &cbRead, nullptr))
        return GetLastError();
    return cbRead == sizeof stUtc && IsValidTime(stUtc) ? NO_ERROR : ERROR_INVALID_DATA;
}
