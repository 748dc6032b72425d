// Unbuffered files: Windows holds their transfers and positions to whole sectors, and Wine does not.
// Every other handle goes straight through.
#include <windows.h>

#include <winternl.h>

#include <atomic>

#include "standin/standin.h"

namespace {

constexpr ULONGLONG SECTOR_BYTES = 4096;  // the largest in common use
constexpr DWORD INHERITED_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Null until the process opens an unbuffered file, so that most programs never ask.
std::atomic<decltype(&NtQueryInformationFile)> g_pfnQueryFile;

bool IsUnbuffered(HANDLE hFile) {
    auto pfnQueryFile = g_pfnQueryFile.load();
    IO_STATUS_BLOCK iosb;
    ULONG nMode;
    return pfnQueryFile && pfnQueryFile(hFile, &iosb, &nMode, sizeof nMode, FileModeInformation) == 0 &&
           (nMode & FILE_NO_INTERMEDIATE_BUFFERING);
}

bool IsMisaligned(HANDLE hFile, const void* pv, DWORD cb, const OVERLAPPED* po) {
    return (reinterpret_cast<ULONG_PTR>(pv) | cb | (po ? po->Offset : 0)) % SECTOR_BYTES &&
           IsUnbuffered(hFile);
}

}  // namespace

STANDIN HANDLE WINAPI Standin_CreateFileW(LPCWSTR pszName, DWORD dwAccess, DWORD dwShare,
                                          LPSECURITY_ATTRIBUTES psa, DWORD dwDisposition, DWORD dwFlags,
                                          HANDLE hTemplate) {
    if (dwFlags & FILE_FLAG_NO_BUFFERING) {
        FARPROC pfn = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
        g_pfnQueryFile = reinterpret_cast<decltype(&NtQueryInformationFile)>(reinterpret_cast<void*>(pfn));

        // Wine ignores the template.
        BY_HANDLE_FILE_INFORMATION info;
        if (hTemplate && GetFileInformationByHandle(hTemplate, &info))
            dwFlags |= info.dwFileAttributes & INHERITED_ATTRIBUTES;
    }
    return CreateFileW(pszName, dwAccess, dwShare, psa, dwDisposition, dwFlags, hTemplate);
}

STANDIN BOOL WINAPI Standin_ReadFile(HANDLE hFile, LPVOID pv, DWORD cb, LPDWORD pcbRead, LPOVERLAPPED po) {
    if (IsMisaligned(hFile, pv, cb, po))
        return FailWith(ERROR_INVALID_PARAMETER);
    return ReadFile(hFile, pv, cb, pcbRead, po);
}

STANDIN BOOL WINAPI Standin_WriteFile(HANDLE hFile, LPCVOID pv, DWORD cb, LPDWORD pcbWritten,
                                      LPOVERLAPPED po) {
    if (IsMisaligned(hFile, pv, cb, po))
        return FailWith(ERROR_INVALID_PARAMETER);
    return WriteFile(hFile, pv, cb, pcbWritten, po);
}

STANDIN BOOL WINAPI Standin_SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistance, PLARGE_INTEGER pliNew,
                                             DWORD dwMethod) {
    if (liDistance.LowPart % SECTOR_BYTES && IsUnbuffered(hFile))
        return FailWith(ERROR_INVALID_PARAMETER);
    return SetFilePointerEx(hFile, liDistance, pliNew, dwMethod);
}
