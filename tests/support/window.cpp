#include "tests/support/window.h"

#include <algorithm>
#include <iterator>

#include "classlib/text.h"
#include "classlib/thread.h"
#include "tests/support/wait.h"

namespace {

LRESULT SendPatiently(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR nResult = 0;
    if (!SendMessageTimeoutW(hwnd, uMsg, wParam, lParam, SMTO_NORMAL, PATIENCE_MS, &nResult))
        Ensure(!IsWindow(hwnd), FormatText(L"get an answer to message %#x", uMsg));
    return nResult;
}

// List boxes and combo boxes do the same things under different message numbers.
struct ListMessages {
    UINT uCount, uTextLength, uText, uSelect, uSelectionChanged;
};

bool IsComboBox(HWND hwnd) {
    WCHAR szClass[32] = L"";
    GetClassNameW(hwnd, szClass, std::size(szClass));
    return _wcsicmp(szClass, L"ComboBox") == 0;
}

ListMessages GetListMessages(HWND hwnd) {
    if (IsComboBox(hwnd))
        return {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_SETCURSEL, CBN_SELCHANGE};
    return {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_SETCURSEL, LBN_SELCHANGE};
}

// An answer can arrive long after its sender has stopped waiting, so it is matched by a serial number.
LONG g_nLastSerial;
thread_local ULONG_PTR t_nAwaitedSerial;

void CALLBACK OnAnswer(HWND, UINT, ULONG_PTR nSerial, LRESULT) {
    if (nSerial == t_nAwaitedSerial)
        t_nAwaitedSerial = 0;
}

}  // namespace

std::wstring GetTextOf(HWND hwnd) {
    std::wstring str(SendPatiently(hwnd, WM_GETTEXTLENGTH, 0, 0), L'\0');
    SendPatiently(hwnd, WM_GETTEXT, str.size() + 1, reinterpret_cast<LPARAM>(str.data()));
    return str.c_str();
}

std::vector<HWND> GetWindowsOf(DWORD dwProcessId, HDESK hdesk) {
    struct Collector {
        static BOOL CALLBACK Add(HWND hwnd, LPARAM lParam) {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        }
    };
    std::vector<HWND> windows;
    EnumDesktopWindows(hdesk, Collector::Add, reinterpret_cast<LPARAM>(&windows));
    std::erase_if(windows, [=](HWND hwnd) {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hwnd, &dwOwner);
        return dwOwner != dwProcessId || !(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE);
    });
    return windows;
}

void SendAndSettle(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hwnd, &dwProcessId);
    std::vector<HWND> before = GetWindowsOf(dwProcessId);
    auto isNew = [&](HWND hwndNow) { return std::ranges::count(before, hwndNow) == 0; };

    t_nAwaitedSerial = InterlockedIncrement(&g_nLastSerial);
    Ensure(SendMessageCallbackW(hwnd, uMsg, wParam, lParam, OnAnswer, t_nAwaitedSerial), L"send a message");
    WaitUntil(FormatText(L"message %#x is handled", uMsg), [&] {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers the answer
        return !t_nAwaitedSerial || !IsWindow(hwnd) || std::ranges::any_of(GetWindowsOf(dwProcessId), isNew);
    });
}

HWND CWindow::Control(int nID) const {
    HWND hwnd = GetDlgItem(m_hwnd, nID);
    Ensure(hwnd, FormatText(L"find control %d", nID));
    return hwnd;
}

HWND CWindow::UsableControl(int nID) const {
    WaitUntil(FormatText(L"control %d can be used", nID),
              [&] { return IsWindowEnabled(m_hwnd) && IsEnabled(nID) && IsVisible(nID); });
    return Control(nID);
}

LRESULT CWindow::Send(int nID, UINT uMsg, WPARAM wParam, LPARAM lParam) const {
    return SendPatiently(Control(nID), uMsg, wParam, lParam);
}

void CWindow::Notify(int nID, UINT uNotify) const {
    SendAndSettle(m_hwnd, WM_COMMAND, MAKEWPARAM(nID, uNotify), reinterpret_cast<LPARAM>(Control(nID)));
}

std::wstring CWindow::Caption() const {
    return GetTextOf(m_hwnd);
}

std::wstring CWindow::Text(int nID) const {
    return GetTextOf(Control(nID));
}

RECT CWindow::Bounds(int nID) const {
    RECT rc;
    GetWindowRect(Control(nID), &rc);
    MapWindowPoints(HWND_DESKTOP, m_hwnd, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::wstring CWindow::WaitForText(int nID, const std::wstring& strPart) const {
    std::wstring strText;
    if (!Eventually([&] { return (strText = Text(nID)).find(strPart) != strText.npos; }))
        ThrowTestError(
            FormatText(L"control %d never showed \"%s\" but \"%s\"", nID, strPart.c_str(), strText.c_str()));
    return strText;
}

void CWindow::Press(int nID) const {
    SendAndSettle(UsableControl(nID), BM_CLICK);
}

void CWindow::BeginPress(int nID) const {
    PostMessageW(UsableControl(nID), BM_CLICK, 0, 0);
}

void CWindow::PostKey(int nID, UINT uVirtualKey) const {
    HWND hwnd = Control(nID);
    PostMessageW(hwnd, WM_KEYDOWN, uVirtualKey, 1);
    PostMessageW(hwnd, WM_KEYUP, uVirtualKey, 0xC0000001);
}

void CWindow::BringToFront() const {
    // Under X the window that was in front, or the desktop, may take it back as X's focus events catch up
    // with the system's, which on a busy machine can be a while: so ask again, and wait until the window has
    // kept it for half a second.
    DWORD dwAsked = 0, dwHeldSince = 0;
    WaitUntil(L"the window is in the foreground and its thread has the focus", [&] {
        GUITHREADINFO gti{};
        gti.cbSize = sizeof gti;
        if (GetForegroundWindow() == m_hwnd &&
            GetGUIThreadInfo(GetWindowThreadProcessId(m_hwnd, nullptr), &gti) && gti.hwndActive == m_hwnd &&
            gti.hwndFocus) {
            if (!dwHeldSince)
                dwHeldSince = GetTickCount();
            return GetTickCount() - dwHeldSince >= 500;
        }
        dwHeldSince = 0;
        if (GetTickCount() - dwAsked >= 500) {
            SetForegroundWindow(m_hwnd);
            dwAsked = GetTickCount();
        }
        return false;
    });
}

void CWindow::PressKeys(std::initializer_list<WORD> keys) const {
    BringToFront();
    std::vector<INPUT> inputs;
    for (WORD wKey : keys)
        inputs.push_back({INPUT_KEYBOARD, {.ki = {wKey, 0, 0, 0, 0}}});
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        inputs.push_back({INPUT_KEYBOARD, {.ki = {*it, 0, KEYEVENTF_KEYUP, 0, 0}}});
    Ensure(SendInput(inputs.size(), inputs.data(), sizeof(INPUT)) == inputs.size(), L"send key strokes");
}

HWND CWindow::Focus() const {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    Ensure(GetGUIThreadInfo(GetWindowThreadProcessId(m_hwnd, nullptr), &gti), L"find the focus");
    return gti.hwndFocus;
}

int CWindow::FocusedControl() const {
    HWND hwndFocus = Focus();
    return hwndFocus && IsChild(m_hwnd, hwndFocus) ? GetDlgCtrlID(hwndFocus) : 0;
}

void CWindow::Check(int nID, bool fChecked) const {
    if (IsChecked(nID) != fChecked)
        Press(nID);
}

void CWindow::Type(int nID, const std::wstring& strText) const {
    HWND hwnd = UsableControl(nID);
    SendPatiently(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strText.c_str()));
    if (IsComboBox(hwnd))
        Notify(nID, CBN_EDITCHANGE);  // an edit control sends its own
}

void CWindow::Select(int nID, const std::wstring& strItem) const {
    Strings items = Items(nID);
    auto it = std::ranges::find(items, strItem);
    Ensure(it != items.end(), L"find the entry " + strItem);
    Select(nID, static_cast<int>(it - items.begin()));
}

void CWindow::Select(int nID, int nIndex) const {
    ListMessages messages = GetListMessages(UsableControl(nID));
    Ensure(Send(nID, messages.uSelect, nIndex) == nIndex, FormatText(L"select entry %d", nIndex));
    Notify(nID, messages.uSelectionChanged);
}

void CWindow::Close() const {
    PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    WaitUntil(L"the window has closed", [&] { return !IsWindow(m_hwnd); });
}

Strings CWindow::Items(int nID) const {
    ListMessages messages = GetListMessages(Control(nID));
    Strings items;
    for (LRESULT n = 0, nItems = Send(nID, messages.uCount); n < nItems; n++) {
        // The list may change between the two messages, and the second takes no size.
        std::wstring str(Send(nID, messages.uTextLength, n) + 4096, L'\0');
        if (Send(nID, messages.uText, n, reinterpret_cast<LPARAM>(str.data())) >= 0)
            items.push_back(str.c_str());
    }
    return items;
}

void CWindow::GrowBy(int dx, int dy) const {
    RECT rc;
    GetWindowRect(m_hwnd, &rc);
    SetWindowPos(m_hwnd, nullptr, 0, 0, rc.right - rc.left + dx, rc.bottom - rc.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CFrontWindow::CFrontWindow()
    : m_hMade(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_hThread(StartThread<Run>(this)) {
    Ensure(m_hThread.IsValid(), L"start a thread");
    WaitForSingleObject(m_hMade, INFINITE);
    Ensure(m_hwnd, L"make a window");
    CWindow(m_hwnd).BringToFront();
}

CFrontWindow::~CFrontWindow() {
    // The window is left open behind, to end with the test: under Wine, X may still give it the input focus
    // for a while after the system has made another window the foreground one, and a window that ends then
    // hands X's focus to none, which makes the desktop the foreground window, late, after the test has gone
    // on.
    if (IsWindow(m_hwndBehind))
        CWindow(m_hwndBehind).BringToFront();
}

unsigned CFrontWindow::Run(CFrontWindow* pThis) {
    HWND hwnd = CreateWindowW(L"STATIC", L"In front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    pThis->m_hwnd = hwnd;
    SetEvent(pThis->m_hMade);
    MSG msg;
    while (hwnd && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
