// A read-only edit control that any thread can add lines to. When it is full it starts again with a notice.
#pragma once

#include <span>
#include <string>

#include "classlib/printbuf.h"
#include "classlib/thread.h"

// Sent to the pane's dialog, which answers by calling Refresh on the pane whose control id is in wParam.
inline constexpr UINT UM_REFRESHPANE = 0x1820;

class CChatPane {
public:
    static constexpr int RESERVED_BYTES = 1024 * 1024;

    explicit CChatPane(PCWSTR pszOverflowNotice) : m_pszOverflowNotice(pszOverflowNotice) {}

    void Attach(HWND hwndEdit);
    void Append(std::span<const std::wstring> lines);
    void Clear();

    // Brings the control up to date. For the dialog's thread only.
    void Refresh();

private:
    // False when the buffer overflowed on the way.
    bool Store(std::span<const std::wstring> lines);
    void Discard();
    void RequestRefresh();

    PCWSTR m_pszOverflowNotice;
    HWND m_hwndEdit = nullptr;

    CCriticalSection m_cs;  // guards what follows, and is never held while a window is waited for
    CPrintBuf m_text{RESERVED_BYTES};
    int m_cchShown = 0;  // how much of the text the control has
};
