// What the account side and the privilege side of the main dialog share.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <ntsecapi.h>

#include <string>

#include "classlib/autoclose.h"
#include "classlib/uilayout.h"

inline constexpr size_t MAX_NAME_CHARS = 255;

// It outlives the dialog: an error box has no owner, so the dialog can be closed under a waiting command.
struct MainState {
    CAutoClose<HIMAGELIST, ImageList_Destroy> hImageList;  // both lists show it
    CAutoClose<LSA_HANDLE, LsaClose> hPolicy;
    WCHAR szComputer[MAX_NAME_CHARS + 1] = L"";  // the last one connected to; empty after a failure
    CUILayout layout;
    bool fClosed = false;
};

inline MainState& GetMainState(HWND hwnd) {
    return *GetDialogState<MainState>(hwnd);
}

// The computer that every network call and every lookup is addressed to.
std::wstring GetManagedComputerName(HWND hwnd);

// Whether "[Local Computer]", the first entry, is the computer combo's selection.
bool IsLocalComputerSelected(HWND hwnd);

bool IsGroupRow(HWND hList, int nRow);

// Enables the buttons that the two lists' selections give something to do.
void UpdateButtons(HWND hwnd);

// For LVM_SORTITEMSEX with the column click's NMLISTVIEW: by the clicked column, then by the other.
int CALLBACK CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

// Adds an entry to a combo box unless it is there already, in whatever case.
void AddToHistory(HWND hwnd, int nComboID, PCWSTR pszEntry);

// The text of a combo box's selected entry; empty when there is none.
std::wstring GetSelectedEntry(HWND hwndCombo);
