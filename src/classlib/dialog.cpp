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

void HandOnFocus(HWND hwnd, HWND hwndControl) {
    auto hasFocus = [=] {
        HWND hwndFocus = GetFocus();
        return hwndFocus && (hwndFocus == hwndControl || IsChild(hwndControl, hwndFocus));
    };
    if (!hasFocus())
        return;
    SendMessageW(hwnd, WM_NEXTDLGCTL, 0, FALSE);
    // No other control can take it, and Escape still reaches the dialog itself.
    if (hasFocus())
        SetFocus(hwnd);
}

}  // namespace

void EnableControl(HWND hwnd, int nID, bool fEnable) {
    HWND hwndControl = GetDlgItem(hwnd, nID);
    if (!fEnable)
        HandOnFocus(hwnd, hwndControl);
    EnableWindow(hwndControl, fEnable);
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
    if (!fShow)
        HandOnFocus(hwnd, hwndControl);
    ShowWindow(hwndControl, fShow ? SW_SHOW : SW_HIDE);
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
