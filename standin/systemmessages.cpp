// The system's message texts: Windows has them in Kernel32.dll, Wine in kernelbase.dll.
#include "classlib/text.h"
#include "standin/standin.h"

namespace {

bool IsKernel32(PCWSTR pszFile) {
    return _wcsicmp(pszFile, L"kernel32.dll") == 0 ||
           _wcsicmp(pszFile, GetModulePath(GetModuleHandleW(L"kernel32.dll")).c_str()) == 0;
}

}  // namespace

STANDIN HMODULE WINAPI Standin_LoadLibraryExW(LPCWSTR pszFile, HANDLE hFile, DWORD dwFlags) {
    if (pszFile && (dwFlags & LOAD_LIBRARY_AS_DATAFILE) && IsKernel32(pszFile))
        pszFile = L"kernelbase.dll";
    return LoadLibraryExW(pszFile, hFile, dwFlags);
}
