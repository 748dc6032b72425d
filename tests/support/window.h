// Drives a dialog of another process the way a user would. Controls are named by their ids.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/autoclose.h"

using Strings = std::vector<std::wstring>;

class CWindow {
public:
    explicit CWindow(HWND hwnd) : m_hwnd(hwnd) {}

    HWND Handle() const { return m_hwnd; }
    HWND Control(int nID) const;
    LRESULT Send(int nID, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    std::wstring Caption() const;
    std::wstring Text(int nID) const;
    bool IsEnabled(int nID) const { return IsWindowEnabled(Control(nID)); }
    bool IsVisible(int nID) const { return IsWindowVisible(Control(nID)); }
    bool IsChecked(int nID) const { return Send(nID, BM_GETCHECK) == BST_CHECKED; }

    // In the dialog's client coordinates.
    RECT Bounds(int nID) const;

    // Waits until the control's text contains strPart, and returns all of it.
    std::wstring WaitForText(int nID, const std::wstring& strPart) const;

    // Each action waits until the control can be used. It returns once the program has dealt with it, or has
    // opened another window over it.
    void Press(int nID) const;
    void Check(int nID, bool fChecked = true) const;
    void Type(int nID, const std::wstring& strText) const;    // replaces the text of an edit or a combo box
    void Select(int nID, const std::wstring& strItem) const;  // in a list box or a combo box
    void Select(int nID, int nIndex) const;
    void Close() const;

    // These two only begin their action, for work that goes on while the dialog takes messages.
    void BeginPress(int nID) const;
    void PostKey(int nID, UINT uVirtualKey) const;
    // Real key strokes through the system's input, to the window brought to the foreground: the keys are held
    // down in turn, as for Shift+Tab, and let go in reverse.
    void PressKeys(std::initializer_list<WORD> keys) const;
    // Returns once the window's thread has made it active and given the focus to it or to one of its own.
    void BringToFront() const;

    // The window of the dialog's thread that has the keyboard focus: a control, the dialog itself, or none.
    HWND Focus() const;
    // The id of the control that has the keyboard focus; 0 when the focus is on none of them.
    int FocusedControl() const;

    // The entries of a list box or a combo box.
    Strings Items(int nID) const;

    // Drags the bottom right corner.
    void GrowBy(int dx, int dy) const;

    // Saves a picture of the window as screenshots/<name>.bmp in the build folder.
    void Screenshot(const std::wstring& strName) const;

private:
    HWND UsableControl(int nID) const;
    void Notify(int nID, UINT uNotify) const;

    HWND m_hwnd;
};

// A plain window of the test's own, on a thread of its own, in the foreground from its making to its end: it
// takes the keyboard from a program's dialog as another program would, and at its end gives it back to the
// window it took it from, as a user's click would, and stays behind it until the test ends.
class CFrontWindow {
public:
    CFrontWindow();
    ~CFrontWindow();

    CFrontWindow(const CFrontWindow&) = delete;
    CFrontWindow& operator=(const CFrontWindow&) = delete;

    HWND Handle() const { return m_hwnd; }

private:
    static unsigned Run(CFrontWindow* pThis);

    HWND m_hwndBehind = GetForegroundWindow();
    HWND m_hwnd = nullptr;
    CAutoHandle m_hMade;
    CAutoHandle m_hThread;
};

std::wstring GetTextOf(HWND hwnd);

// The visible top-level windows of a process, on this thread's desktop or the one given.
std::vector<HWND> GetWindowsOf(DWORD dwProcessId, HDESK hdesk = nullptr);

// Sends a message and waits until it is handled, or until handling it has opened a window.
void SendAndSettle(HWND hwnd, UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
