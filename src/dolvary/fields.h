// The dialog's configuration and recovery controls: filling them from a service, and reading them back.
#pragma once

#include "dolvary/serviceform.h"

// Gives the drop-down lists, other than that of the names, their entries.
void FillChoiceLists(HWND hwnd);

// Whatever cannot be read from the service leaves its text fields as they are.
ShownService FillFields(HWND hwnd, CServiceCtrl& service);

ServiceForm ReadFields(HWND hwnd);

// 0 for a field that is empty or holds no number.
inline DWORD GetControlNumber(HWND hwnd, int nID) {
    return GetDlgItemInt(hwnd, nID, nullptr, FALSE);
}
