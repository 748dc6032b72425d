// The chat core without a program around it.
#pragma once

#include "pellinor/chatids.h"
#include "pellinor/chatstate.h"

// Overrides the hooks of ChatState with ones that do nothing or report failure, so that a state
// can be built and handed to the core's functions without a dialog or a connection.
struct BareChat : ChatState {
    // Static, because the base is constructed before any ordinary member would be.
    static constexpr ChatStyle STYLE{L"Test", 0, L"%s: %s", L"chat full", L"status full", {}};

    BareChat() : ChatState(STYLE) {}

    void InitControls() override {}
    void ReadSettings() override {}
    void ReleaseSecurity() override {}
    bool EstablishSecureConnection() override { return false; }
    bool SendLine(std::span<const BYTE>) override { return false; }
    std::optional<std::wstring> ReceiveLine() override { return std::nullopt; }
};

// The same with a status pane on the screen.
struct PaneChat : BareChat {
    PaneChat() {
        constexpr DWORD PANE_STYLE =
            WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
        m_hwndDlg = CreateWindowW(L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 190, nullptr, nullptr,
                                  nullptr, nullptr);
        // The control carries the id IDC_STATUS, so that tests can read its text through the
        // parent window.
        m_statusPane.Attach(CreateWindowW(L"EDIT", L"", PANE_STYLE, 0, 0, 200, 190, m_hwndDlg,
                                          reinterpret_cast<HMENU>(IDC_STATUS), nullptr, nullptr));
        // The pointer is stored before the procedure that reads it is installed.
        SetWindowLongPtrW(m_hwndDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(m_hwndDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    }

    // Takes the pane down with its parent, while m_statusPane, a member of the base, still exists.
    ~PaneChat() override { DestroyWindow(m_hwndDlg); }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == UM_REFRESHPANE)
            reinterpret_cast<PaneChat*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->m_statusPane.Refresh();
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    }
};
