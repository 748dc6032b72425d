// Running a modal dialog, and what every dialog does with its controls.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "classlib/common.h"
#include "classlib/edge.h"

// A dialog procedure's answer to a message, or NOT_HANDLED.
using DialogResult = std::optional<LRESULT>;
inline constexpr DialogResult NOT_HANDLED;

using DialogProcedure = DialogResult(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Hands an answer to the dialog manager, which takes some as the return value and the rest as DWLP_MSGRESULT.
INT_PTR DeliverDialogResult(HWND hwnd, UINT uMsg, DialogResult result);

// The dialog manager remembers the focused control when the dialog is deactivated, and gives the focus back
// to it on activation, or whenever the dialog window itself gets the focus, even when that control has gone
// out of use meanwhile. What a dialog's procedure leaves unhandled comes here, which gives the focus to a
// control in use, or keeps it on the dialog when there is none.
DialogResult KeepFocusInUse(HWND hwnd, UINT uMsg, WPARAM wParam);

// What the system calls for a dialog whose procedure is this one.
template <DialogProcedure Procedure>
INT_PTR CALLBACK DialogEntry(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DeliverDialogResult(hwnd, uMsg, AtSystemEdge([=] {
                                   DialogResult result = Procedure(hwnd, uMsg, wParam, lParam);
                                   return result ? result : KeepFocusInUse(hwnd, uMsg, wParam);
                               }));
}

// Runs one of the program's dialogs and returns what it gave to EndDialog.
template <DialogProcedure Procedure>
INT_PTR RunDialog(int nID, HWND hwndOwner = nullptr, LPARAM lParamInit = 0) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nID), hwndOwner,
                           DialogEntry<Procedure>, lParamInit);
}

// A dialog's own state. Some messages, those about its size among them, arrive while it is still null.
template <class State>
State* GetDialogState(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, DWLP_USER));
}

inline void SetDialogState(HWND hwnd, void* pState) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(pState));
}

void SetDialogIcons(HWND hwnd, int nIconID);

// Captions the dialog with the lead-in followed by the thread's user name in quotes.
void SetRunningAsCaption(HWND hwnd, PCWSTR pszLeadIn);

// A control's text: all of it, or its first cchMax characters.
std::wstring GetControlText(HWND hwnd, int nID, size_t cchMax = std::wstring::npos);

inline void SetControlText(HWND hwnd, int nID, const std::wstring& strText) {
    SetDlgItemTextW(hwnd, nID, strText.c_str());
}

// On the dialog's thread. A control put out of use while it has the focus first hands it on to the next one
// that can take it, as Tab does, or else to the dialog itself; else the focus would rest nowhere and the
// keyboard go dead. While the dialog is inactive, KeepFocusInUse does the same when it comes back.
void EnableControl(HWND hwnd, int nID, bool fEnable);
void ShowControl(HWND hwnd, int nID, bool fShow);

// A control's part in a change of the dialog's state: whether it is to be in use, and whether that is put by
// enabling it or by showing it.
struct ControlUse {
    int nID;
    bool fInUse;
    void (*pfnPut)(HWND hwnd, int nID, bool fInUse) = EnableControl;
};

// Puts into use first what comes into use, so that the focus leaving a control that goes out of use can move
// on to one that comes into use at the same time.
void PutControlsInUse(HWND hwnd, std::span<const ControlUse> controls);

inline bool IsChecked(HWND hwnd, int nID) {
    return IsDlgButtonChecked(hwnd, nID) == BST_CHECKED;
}

struct FilePrompt {
    PCWSTR pszTitle = nullptr;
    PCWSTR pszFilter = nullptr;  // pairs of name and pattern, each ended by a NUL
    PCWSTR pszInitialName = L"";
    PCWSTR pszDefaultExtension = nullptr;
    DWORD dwFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
};

// Runs the open-file dialog. Nothing when the user cancels it.
std::optional<std::wstring> PickFile(HWND hwndOwner, const FilePrompt& prompt);
