// Reads and drives a list view of another process, whose messages take pointers into that process.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "classlib/autoclose.h"
#include "tests/support/window.h"

class CListView {
public:
    CListView(const CWindow& dialog, int nID);
    ~CListView();

    int Count() const;
    std::wstring Text(int nRow, int nColumn = 0) const;
    Strings Column(int nColumn = 0) const;
    int Image(int nRow) const;

    // Waits for a row with exactly this text in its first column, and returns its index.
    int Find(const std::wstring& strText) const;

    // Selects these rows and no others, and gives the last the focus.
    void Select(const Strings& rows) const;

private:
    // Sends a message whose lParam points to a copy of the item, and copies the item back.
    void Exchange(UINT uMsg, WPARAM wParam, LVITEMW& item) const;
    void SetState(int nRow, UINT uState) const;

    CWindow m_dialog;
    int m_nID;
    CAutoHandle m_hProcess;
    BYTE* m_pbRemote;
};
