// One of a dialog's combo boxes. An index is CB_ERR where there is no such entry.
#pragma once

#include <windows.h>

class CComboBox {
public:
    CComboBox(HWND hwndDialog, int nID) : m_hwnd(GetDlgItem(hwndDialog, nID)) {}

    int Add(PCWSTR pszText) const { return Send(CB_ADDSTRING, 0, pszText); }
    void Clear() const { Send(CB_RESETCONTENT); }

    // Both search from the top and disregard case.
    int Find(PCWSTR pszText) const { return Send(CB_FINDSTRINGEXACT, -1, pszText); }
    int FindPrefix(PCWSTR pszPrefix) const { return Send(CB_FINDSTRING, -1, pszPrefix); }

    int GetSelection() const { return Send(CB_GETCURSEL); }

    // An index beyond the list leaves nothing selected.
    void Select(int nIndex) const { Send(CB_SETCURSEL, nIndex < Send(CB_GETCOUNT) ? nIndex : CB_ERR); }

private:
    int Send(UINT uMsg, WPARAM wParam = 0, PCWSTR psz = nullptr) const {
        return SendMessageW(m_hwnd, uMsg, wParam, reinterpret_cast<LPARAM>(psz));
    }

    HWND m_hwnd;
};
