#include "classlib/dialog.h"

#include <algorithm>
#include <iterator>

#include "classlib/text.h"

INT_PTR DeliverDialogResult(HWND hwnd, UINT uMsg, DialogResult result) {
    if (!result)
        return FALSE;

    switch (uMsg) {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return *result;
    default:
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, *result);
        return TRUE;
    }
}

void SetDialogIcons(HWND hwnd, int nIconID) {
    auto hinst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
    for (WPARAM nSize : {ICON_BIG, ICON_SMALL})
        SendMessageW(hwnd, WM_SETICON, nSize,
                     reinterpret_cast<LPARAM>(LoadIconW(hinst, MAKEINTRESOURCEW(nIconID))));
}

void SetRunningAsCaption(HWND hwnd, PCWSTR pszLeadIn) {
    SetWindowTextW(hwnd, FormatText(L"%s\"%s\"", pszLeadIn, GetThreadUserName().c_str()).c_str());
}

std::wstring GetControlText(HWND hwnd, int nID, size_t cchMax) {
    HWND hwndControl = GetDlgItem(hwnd, nID);
    std::wstring strText(std::min<size_t>(GetWindowTextLengthW(hwndControl), cchMax), L'\0');
    return strText.erase(GetWindowTextW(hwndControl, strText.data(), strText.size() + 1));
}

namespace {

constexpr WCHAR REMEMBERED_FOCUS[] = L"RememberedFocus";

bool HasFocus(HWND hwndControl) {
    HWND hwndFocus = GetFocus();
    return hwndFocus && (hwndFocus == hwndControl || IsChild(hwndControl, hwndFocus));
}

// Visible, and enabled along with whatever lies between it and the dialog.
bool IsInUse(HWND hwnd, HWND hwndControl) {
    if (!IsWindowVisible(hwndControl))
        return false;
    for (HWND hwndAt = hwndControl; hwndAt && hwndAt != hwnd; hwndAt = GetParent(hwndAt)) {
        if (!IsWindowEnabled(hwndAt))
            return false;
    }
    return true;
}

// The control in use that Tab reaches from this one, or from the start when none is given.
HWND NextInUse(HWND hwnd, HWND hwndFrom) {
    HWND hwndNext = GetNextDlgTabItem(hwnd, hwndFrom, FALSE);
    return hwndNext && hwndNext != hwndFrom && IsInUse(hwnd, hwndNext) ? hwndNext : nullptr;
}

// To this control while it is in use, else to the next one that is, else to the dialog itself.
void FocusInUse(HWND hwnd, HWND hwndControl) {
    if (!hwndControl || !IsInUse(hwnd, hwndControl))
        hwndControl = NextInUse(hwnd, hwndControl);
    // WM_NEXTDLGCTL also moves the default button's border and selects an edit control's text, as Tab would.
    if (hwndControl)
        SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwndControl), TRUE);
    else if (GetFocus() != hwnd)
        SetFocus(hwnd);
}

// Moves the focus before the control goes, since a disabled control would drop it and a hidden one pass it to
// the dialog, which the dialog manager would hand straight back.
template <class Put>
void PutOutOfUse(HWND hwnd, HWND hwndControl, Put&& put) {
    bool fHadFocus = HasFocus(hwndControl);
    if (fHadFocus)
        SendMessageW(hwnd, WM_NEXTDLGCTL, 0, FALSE);
    put();
    // No other control could take it: the dialog keeps it, and with it Escape.
    if (fHadFocus && (!GetFocus() || HasFocus(hwndControl)))
        SetFocus(hwnd);
}

}  // namespace

DialogResult KeepFocusInUse(HWND hwnd, UINT uMsg, WPARAM wParam) {
    auto hwndRemembered = static_cast<HWND>(GetPropW(hwnd, REMEMBERED_FOCUS));
    switch (uMsg) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The same control as the dialog manager's, which it alone can read.
            HWND hwndFocus = GetFocus();
            if (hwndFocus && IsChild(hwnd, hwndFocus)) {
                while (GetParent(hwndFocus) != hwnd)
                    hwndFocus = GetParent(hwndFocus);
                SetPropW(hwnd, REMEMBERED_FOCUS, hwndFocus);
            }
        } else if (!HIWORD(wParam) && hwndRemembered && !IsInUse(hwnd, hwndRemembered)) {
            FocusInUse(hwnd, hwndRemembered);
            return 0;
        }
        return NOT_HANDLED;
    case WM_SETFOCUS:
        // Unhandled, it would go to the remembered control whatever its state, or to the first of all.
        FocusInUse(hwnd, hwndRemembered);
        return 0;
    case WM_NCDESTROY:
        RemovePropW(hwnd, REMEMBERED_FOCUS);
        return NOT_HANDLED;
    }
    return NOT_HANDLED;
}

void EnableControl(HWND hwnd, int nID, bool fEnable) {
    HWND hwndControl = GetDlgItem(hwnd, nID);
    if (fEnable)
        EnableWindow(hwndControl, TRUE);
    else
        PutOutOfUse(hwnd, hwndControl, [=] { EnableWindow(hwndControl, FALSE); });
}

void PutControlsInUse(HWND hwnd, std::span<const ControlUse> controls) {
    for (bool fInUse : {true, false}) {
        for (const ControlUse& control : controls) {
            if (control.fInUse == fInUse)
                control.pfnPut(hwnd, control.nID, fInUse);
        }
    }
}

void ShowControl(HWND hwnd, int nID, bool fShow) {
    HWND hwndControl = GetDlgItem(hwnd, nID);
    if (fShow)
        ShowWindow(hwndControl, SW_SHOW);
    else
        PutOutOfUse(hwnd, hwndControl, [=] { ShowWindow(hwndControl, SW_HIDE); });
}

std::optional<std::wstring> PickFile(HWND hwndOwner, const FilePrompt& prompt) {
    WCHAR szPath[MAX_PATH];
    lstrcpynW(szPath, prompt.pszInitialName, std::size(szPath));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = hwndOwner;
    ofn.lpstrFilter = prompt.pszFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szPath;
    ofn.nMaxFile = std::size(szPath);
    ofn.lpstrTitle = prompt.pszTitle;
    ofn.Flags = prompt.dwFlags;
    ofn.lpstrDefExt = prompt.pszDefaultExtension;
    if (!GetOpenFileNameW(&ofn))
        return std::nullopt;
    return szPath;
}
