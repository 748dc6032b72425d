// The account side of the main dialog: the managed computer, its users and local groups, a group's members.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Also the item data of a row in the trustee list, where all but the first mark an account yet to be named.
enum TrusteeType : int { TRUSTEE_EXISTING, TRUSTEE_USER, TRUSTEE_GROUP };

// Connects to the computer that the combo names, or else to this one, and lists its accounts.
void ConnectToComputer(HWND hwnd);
void OnComputerComboSelect(HWND hwnd, UINT codeNotify, HWND hwndCombo);

// Adds a placeholder row. The account is created when the user has edited the row's label into a name.
void OnAddTrustee(HWND hwnd, TrusteeType nType);

// TRUE refuses the edit.
BOOL OnBeginLabelEdit(const NMLVDISPINFOW& edit);

// TRUE keeps the typed name.
BOOL OnEndLabelEdit(HWND hwnd, const NMLVDISPINFOW& edit);

void OnRemoveTrustee(HWND hwnd);
void OnMembers(HWND hwnd);
