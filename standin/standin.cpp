#include "standin/standin.h"

#include "classlib/text.h"

bool IsLocalMachine(PCWSTR pszMachine) {
    if (!pszMachine)
        return true;
    if (wcsncmp(pszMachine, L"\\\\", 2) == 0)
        pszMachine += 2;
    return !*pszMachine || wcscmp(pszMachine, L".") == 0 ||
           _wcsicmp(pszMachine, GetLocalComputerName().c_str()) == 0;
}
