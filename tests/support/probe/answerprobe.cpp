// Hooked into a dialog's thread by CAnswerWatch: when the thread takes a probe from its queue, the test hears
// of it, so that the test knows how soon a posted message, as a user's key or click is, gets handled.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int nCode, WPARAM wParam, LPARAM lParam) {
    // Every process gets the same number for the name, so racing threads store the same value.
    static UINT s_uProbe;
    if (!s_uProbe)
        s_uProbe = RegisterWindowMessageW(L"Larkspire answer probe");

    const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
    // A message only looked at (PM_NOREMOVE) is not handled yet.
    if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == s_uProbe)
        PostThreadMessageW(static_cast<DWORD>(pMsg->wParam), s_uProbe, 0, pMsg->lParam);
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
