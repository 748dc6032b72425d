// The privilege side of the main dialog: which rights a trustee holds, and which trustees hold a right.
#pragma once

#include <windows.h>

#include <commctrl.h>

void FillPrivilegeList(HWND hwnd);

// Marks each right as held or not. An empty name, or a failure, leaves the marks blank.
void ShowTrusteePrivileges(HWND hwnd, PCWSTR pszTrustee, bool fAddToHistory);

// The three ways of choosing the trustee.
void OnUseTrustee(HWND hwnd);
void OnTrusteeComboSelect(HWND hwnd, UINT codeNotify, HWND hwndCombo);
void OnTrusteeRowChanged(HWND hwnd, const NMLISTVIEW& change);

// To deny is to take the selected rights away; the deny-logon rights are rights like any other.
void OnGrantDeny(HWND hwnd, bool fGrant);

void OnPrivileged(HWND hwnd);
