// A named user of the stand-in's, for this process and what it starts, until the end of the scope.
#pragma once

#include "standin/identity.h"
#include "tests/support/wait.h"

class CRunAs {
public:
    explicit CRunAs(const std::wstring& strUser, bool fPrivileged = false) {
        Ensure(SetProcessUser(strUser, fPrivileged), L"become " + strUser);
    }

    ~CRunAs() { SetProcessUser(L""); }

    CRunAs(const CRunAs&) = delete;
    CRunAs& operator=(const CRunAs&) = delete;
};
