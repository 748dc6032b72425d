// The registry of another machine: there is none to reach, and Windows says so.
#include "standin/standin.h"

STANDIN LSTATUS WINAPI Standin_RegConnectRegistryW(LPCWSTR pszMachine, HKEY hkeyRoot, PHKEY phkey) {
    return IsLocalMachine(pszMachine) ? RegConnectRegistryW(nullptr, hkeyRoot, phkey) : ERROR_BAD_NETPATH;
}
