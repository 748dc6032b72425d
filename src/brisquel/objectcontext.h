// The one object being edited, held by name or by handle, and how it is opened.
#pragma once

#include <string>

#include "brisquel/objectkind.h"
#include "classlib/autoclose.h"

// How the user has identified an object.
struct ObjectRequest {
    const ObjectKind* pKind;
    bool fByName;
    std::wstring strName;
    DWORD dwId;      // of a process or a thread
    DWORD dwHandle;  // inside that process
};

struct ObjectContext {
    ObjectContext() = default;
    ~ObjectContext();

    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    // Each returns a Win32 error code.
    DWORD ReadSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR* ppsd) const;
    DWORD WriteSecurity(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd) const;

    const ObjectKind* pKind = nullptr;
    HANDLE hObject = nullptr;  // owned; used while there is no name
    std::wstring szName;
    std::wstring szDisplay;  // the editor's title for it
};

// Fills the context and checks that the object's security can be asked for. On FALSE the user has seen why.
BOOL OpenObject(const ObjectRequest& request, ObjectContext* pContext);
