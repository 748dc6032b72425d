// What a test and the scripted access-control editor say to each other, as two binary registry values.
// A script is used once; the record appears when the editor closes.
#pragma once

#include "standin/standin.h"

inline constexpr WCHAR EDITOR_SCRIPT_VALUE[] = L"Editor script";
inline constexpr WCHAR EDITOR_RECORD_VALUE[] = L"Editor record";

struct EditorScript {
    SECURITY_INFORMATION siRead;
    SECURITY_INFORMATION siApply;  // 0 to change nothing
    WCHAR szApply[2048];           // in the descriptor definition language
};

struct EditorRecord {
    struct Row {
        WCHAR szName[64];
        DWORD dwMask;
        DWORD dwFlags;
    };

    WCHAR szObjectName[2048];
    DWORD dwFlags;
    Row aRights[32];
    ULONG nRights;
    ULONG nDefaultRight;
    Row inheritType;           // the first one; all zero when there is none
    GENERIC_MAPPING mapping;   // what MapGeneric makes of each generic right
    HRESULT hrRead;            // from GetSecurity
    WCHAR szDescriptor[2048];  // what it gave; empty when it gave none
    HRESULT hrApply;           // from SetSecurity; E_PENDING when that was not called
};
