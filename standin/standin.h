// The stand-in supplies what the programs call and Wine lacks or only pretends to do.
//
// A function written as
//
//     STANDIN BOOL WINAPI Standin_FlushFileBuffers(HANDLE hFile)
//
// is exported as FlushFileBuffers, and whatever is linked over the stand-in binds to it in place of the
// system's. Inside the stand-in the plain name still means Wine's own function.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/autoclose.h"

#define STANDIN extern "C"

// Below HKEY_LOCAL_MACHINE: the state that processes share, one subkey a facility.
inline constexpr wchar_t STANDIN_KEY[] = L"SOFTWARE\\Larkspire Stand-in";

// A facility's subkey, which is created on first use.
inline CAutoRegKey OpenStandinKey(const std::wstring& strFacility) {
    CAutoRegKey hkey;
    RegCreateKeyW(HKEY_LOCAL_MACHINE, (STANDIN_KEY + (L'\\' + strFacility)).c_str(), hkey.Receive());
    return hkey;
}

// Fails the way a BOOL function does.
inline BOOL FailWith(DWORD dwErr) {
    SetLastError(dwErr);
    return FALSE;
}

// Whether a machine name (none, empty, "." or this computer's, with or without "\\") means this computer.
bool IsLocalMachine(PCWSTR pszMachine);
