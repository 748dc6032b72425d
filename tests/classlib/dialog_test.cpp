#include "classlib/dialog.h"

#include <atomic>
#include <optional>

#include "tests/support/test.h"

namespace {

constexpr int IDC_GO = 100, IDC_OTHER = 101;
constexpr UINT UM_PUT_OUT = WM_APP, UM_GIVE_UP = WM_APP + 1;
constexpr INT_PTR GIVEN_UP = -2;

using PutInUse = decltype(&EnableControl);

DialogResult FocusDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return TRUE;
    case UM_PUT_OUT:
        reinterpret_cast<PutInUse>(wParam)(hwnd, IDC_GO, false);
        return 0;
    case UM_GIVE_UP:
        EndDialog(hwnd, GIVEN_UP);
        return 0;
    case WM_COMMAND:
        EndDialog(hwnd, LOWORD(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

// Two push buttons, Go first in the tab order, as a resource compiler would lay them out.
std::vector<WORD> MakeTemplate(bool fOtherInUse) {
    std::vector<WORD> words;
    auto add32 = [&](DWORD dw) { words.insert(words.end(), {LOWORD(dw), HIWORD(dw)}); };
    auto addText = [&](std::wstring_view text) {
        words.insert(words.end(), text.begin(), text.end());
        words.push_back(0);
    };
    add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
    add32(0);
    words.insert(words.end(), {2, 10, 10, 120, 40, 0, 0});  // controls, place, no menu, own class
    addText(L"Focus");
    for (auto [nID, pszText, fInUse] :
         {std::tuple{IDC_GO, L"Go", true}, {IDC_OTHER, L"Other", fOtherInUse}}) {
        if (words.size() % 2)
            words.push_back(0);
        add32(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (fInUse ? 0 : WS_DISABLED));
        add32(0);
        words.insert(words.end(), {WORD(10 + 50 * (nID - IDC_GO)), 10, 45, 14, WORD(nID), 0xFFFF, 0x0080});
        addText(pszText);
        words.push_back(0);
    }
    return words;
}

// The dialog, on a thread of its own in this process, as the program's own thread would run it.
class CFocusDialog {
public:
    explicit CFocusDialog(bool fOtherInUse)
        : m_template(MakeTemplate(fOtherInUse)), m_thread([this] {
              m_nResult = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                  reinterpret_cast<DLGTEMPLATE*>(m_template.data()), nullptr,
                                                  DialogEntry<FocusDlg_Proc>, 0);
          }) {
        WaitUntil(L"the dialog is open",
                  [&] { return (m_hwnd = FindWindowW(nullptr, L"Focus")) != nullptr; });
    }

    // Ends a dialog that the keys did not.
    ~CFocusDialog() { PostMessageW(m_hwnd, UM_GIVE_UP, 0, 0); }

    CWindow Dialog() const { return CWindow(m_hwnd); }

    INT_PTR Result() {
        if (!Eventually([&] { return m_thread.IsDone(); }))
            return GIVEN_UP;
        m_thread.Join();
        return m_nResult;
    }

private:
    std::vector<WORD> m_template;
    std::atomic<INT_PTR> m_nResult = -1;
    HWND m_hwnd = nullptr;
    CBackground m_thread;
};

std::wstring DescribeFocus(const CWindow& dialog, HWND hwndFocus) {
    if (!hwndFocus)
        return L"nowhere";
    if (hwndFocus == dialog.Handle())
        return L"the dialog";
    if (!IsChild(dialog.Handle(), hwndFocus))
        return L"another window";
    return FormatText(L"control %d, %s and %s", GetDlgCtrlID(hwndFocus),
                      IsWindowVisible(hwndFocus) ? L"shown" : L"hidden",
                      IsWindowEnabled(hwndFocus) ? L"enabled" : L"disabled");
}

// Where the focus rests once the dialog is back: its activation may still be on its way.
std::wstring SettledFocus(const CWindow& dialog, HWND hwndExpected) {
    dialog.BringToFront();
    Eventually([&] { return dialog.Focus() == hwndExpected; });
    return DescribeFocus(dialog, dialog.Focus());
}

}  // namespace

SYSTEM_TEST("a control put out of use in front or behind another window leaves the keyboard working") {
    for (PutInUse pfnPut : {&EnableControl, &ShowControl}) {
        for (bool fOtherInUse : {true, false}) {
            for (bool fBehind : {false, true}) {
                CAPTURE(pfnPut == &ShowControl);
                CAPTURE(fOtherInUse);
                CAPTURE(fBehind);
                CFocusDialog focusDialog(fOtherInUse);
                CWindow dialog = focusDialog.Dialog();
                dialog.BringToFront();
                WaitUntil(L"Go has the focus", [&] { return dialog.FocusedControl() == IDC_GO; });
                {
                    std::optional<CFrontWindow> front;
                    if (fBehind)
                        front.emplace();
                    SendMessageW(dialog.Handle(), UM_PUT_OUT, reinterpret_cast<WPARAM>(pfnPut), 0);
                }

                // The dialog keeps it where no other control can take it, so that Escape still works.
                HWND hwndExpected = fOtherInUse ? dialog.Control(IDC_OTHER) : dialog.Handle();
                CHECK(SettledFocus(dialog, hwndExpected) == DescribeFocus(dialog, hwndExpected));
                dialog.PressKeys({WORD(fOtherInUse ? VK_RETURN : VK_ESCAPE)});
                CHECK(focusDialog.Result() == (fOtherInUse ? IDC_OTHER : IDCANCEL));
            }
        }
    }
}
