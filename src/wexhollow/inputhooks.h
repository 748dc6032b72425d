// Counting the desktop's keystrokes, mouse moves and clicks into the shared block, which has to be open.
#pragma once

#include "classlib/autoclose.h"

// Holds the click counters' slots and the two hooks. Input is counted while its thread takes messages.
class CInputHooks {
public:
    CInputHooks();
    ~CInputHooks();

private:
    using CAutoHook = CAutoClose<HHOOK, UnhookWindowsHookEx>;

    CAutoHook m_hhookKeyboard;
    CAutoHook m_hhookMouse;
};

// The hooks' work. All input on the desktop waits for it, so it takes no lock and makes no system call.
void CountKeyboardMessage(WPARAM uMsg);
void CountMouseMessage(WPARAM uMsg);

// A reader sees either the old values or nothing but zeros.
void ResetCounters();
