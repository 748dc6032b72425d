#include "wexhollow/inputhooks.h"

#include "classlib/edge.h"
#include "gantrell/inputcounters.h"

namespace {

// Readers show the second of two equal counts as a rate.
using CounterPair = CTRID[2];
constexpr CounterPair KEYSTROKES = {CTRID_KEYSTROKES, CTRID_KEYSTROKES_PER_SEC};
constexpr CounterPair MOUSE_MOVES = {CTRID_MOUSE_MOVES, CTRID_MOUSE_MOVES_PER_SEC};
constexpr CounterPair CLICKS = {CTRID_CLICKS, CTRID_CLICKS_PER_SEC};

enum Button { BUTTON_TOTAL, BUTTON_LEFT, BUTTON_MIDDLE, BUTTON_RIGHT, BUTTON_COUNT };
constexpr PCWSTR BUTTON_NAMES[BUTTON_COUNT] = {L"_Total", L"Left", L"Middle", L"Right"};

// NO_INSTANCE for a button that found every slot taken.
INSTID g_aButtonSlots[BUTTON_COUNT];

void Increment(const CounterPair& counters, INSTID InstId = 0) {
    if (InstId == NO_INSTANCE)
        return;
    for (CTRID CtrId : counters)
        ++*g_PerfData.GetCtr32(CtrId, InstId);
}

void Reset(const CounterPair& counters, INSTID InstId = 0) {
    if (InstId == NO_INSTANCE)
        return;
    for (CTRID CtrId : counters)
        *g_PerfData.GetCtr32(CtrId, InstId) = 0;
}

void CountClick(Button button) {
    Increment(CLICKS, g_aButtonSlots[BUTTON_TOTAL]);
    Increment(CLICKS, g_aButtonSlots[button]);
}

LRESULT CALLBACK KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION)
        AtSystemEdge([=] { CountKeyboardMessage(wParam); });
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION)
        AtSystemEdge([=] { CountMouseMessage(wParam); });
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

}  // namespace

CInputHooks::CInputHooks() {
    for (int nButton = 0; nButton < BUTTON_COUNT; nButton++)
        g_aButtonSlots[nButton] =
            g_PerfData.AddOrFindInstance(TRUE, OBJID_MOUSE_CLICKS, BUTTON_NAMES[nButton]);

    m_hhookKeyboard = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, GetModuleHandleW(nullptr), 0);
    m_hhookMouse = SetWindowsHookExW(WH_MOUSE_LL, MouseHookProc, GetModuleHandleW(nullptr), 0);
}

CInputHooks::~CInputHooks() {
    m_hhookKeyboard.Close();
    m_hhookMouse.Close();

    for (INSTID InstId : g_aButtonSlots) {
        if (InstId != NO_INSTANCE)
            g_PerfData.RemoveInstance(OBJID_MOUSE_CLICKS, InstId);
    }
}

void CountKeyboardMessage(WPARAM uMsg) {
    if (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP)
        Increment(KEYSTROKES);
}

void CountMouseMessage(WPARAM uMsg) {
    switch (uMsg) {
    case WM_MOUSEMOVE:
        return Increment(MOUSE_MOVES);
    case WM_LBUTTONDOWN:
        return CountClick(BUTTON_LEFT);
    case WM_MBUTTONDOWN:
        return CountClick(BUTTON_MIDDLE);
    case WM_RBUTTONDOWN:
        return CountClick(BUTTON_RIGHT);
    }
}

void ResetCounters() {
    g_PerfData.Lock();
    Reset(KEYSTROKES);
    Reset(MOUSE_MOVES);
    for (INSTID InstId : g_aButtonSlots)
        Reset(CLICKS, InstId);
    g_PerfData.Unlock();
}
