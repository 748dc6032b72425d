#include "pellinor/chatpane.h"

void CChatPane::Attach(HWND hwndEdit) {
    m_hwndEdit = hwndEdit;
    SendMessageW(hwndEdit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
    SendMessageW(hwndEdit, EM_SETLIMITTEXT, RESERVED_BYTES, 0);
}

void CChatPane::Append(std::span<const std::wstring> lines) {
    if (!Store(lines))
        ModuleMessageBox("CPrintBuf attempted to go over the maximum size.");
    RequestRefresh();
}

void CChatPane::Clear() {
    Discard();
    RequestRefresh();
}

void CChatPane::Refresh() {
    std::wstring strNew;
    int cchKept;
    {
        CAutoLock lock(m_cs);
        cchKept = std::exchange(m_cchShown, m_text.GetLength());
        strNew = m_text.GetText() + cchKept;
    }

    // The control gets only what is new, or every line would cost as much as the whole pane.
    if (cchKept == 0) {
        SetWindowTextW(m_hwndEdit, strNew.c_str());
    } else {
        SendMessageW(m_hwndEdit, EM_SETSEL, cchKept, cchKept);
        SendMessageW(m_hwndEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(strNew.c_str()));
    }
    SendMessageW(m_hwndEdit, EM_SETSEL, 0, -1);
    SendMessageW(m_hwndEdit, EM_SCROLLCARET, 0, 0);
}

bool CChatPane::Store(std::span<const std::wstring> lines) {
    CAutoLock lock(m_cs);
    bool fFitted = true;
    for (const std::wstring& strLine : lines) {
        if (m_text.TryPrint(L"%s\r\n", strLine.c_str()))
            continue;
        Discard();
        m_text.Print(L"%s\r\n", m_pszOverflowNotice);
        fFitted = false;
    }
    return fFitted;
}

void CChatPane::Discard() {
    CAutoLock lock(m_cs);
    m_text.Clear();
    m_cchShown = 0;
}

void CChatPane::RequestRefresh() {
    SendMessageW(GetParent(m_hwndEdit), UM_REFRESHPANE, GetDlgCtrlID(m_hwndEdit), 0);
}
