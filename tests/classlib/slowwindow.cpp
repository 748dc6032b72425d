// A dialog that is slow on request, for the test of how answers are measured. Posted WM_APP works for wParam
// ms of its thread's time, WM_APP + 1 waits as long; both answer sent messages meanwhile, and then put the
// number of requests done into the caption. Closing waits as many ms as the command line says.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string_view>
#include <vector>

namespace {

constexpr UINT UM_WORK = WM_APP, UM_WAIT = WM_APP + 1;

int g_nDone;
DWORD g_dwCloseWaitMs;

ULONGLONG ThreadMs() {
    FILETIME ftCreation, ftExit, ftKernel, ftUser;
    GetThreadTimes(GetCurrentThread(), &ftCreation, &ftExit, &ftKernel, &ftUser);
    return (ULARGE_INTEGER{{ftKernel.dwLowDateTime, ftKernel.dwHighDateTime}}.QuadPart +
            ULARGE_INTEGER{{ftUser.dwLowDateTime, ftUser.dwHighDateTime}}.QuadPart) /
           10'000;
}

// Takes no posted message: a filter that nothing matches still hands over the sent ones.
void AnswerSentOnly() {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_APP + 100, WM_APP + 100, PM_NOREMOVE);
}

void Wait(DWORD dwMs) {
    for (DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < dwMs; Sleep(10))
        AnswerSentOnly();
}

INT_PTR CALLBACK SlowDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case UM_WORK:
        // As a program that computes in slices does.
        for (ULONGLONG ullEnd = ThreadMs() + wParam, ullSlice = 0; ThreadMs() < ullEnd;) {
            if (ThreadMs() >= ullSlice) {
                AnswerSentOnly();
                ullSlice = ThreadMs() + 5;
            }
        }
        break;
    case UM_WAIT:
        Wait(static_cast<DWORD>(wParam));
        break;
    case WM_CLOSE:
        Wait(g_dwCloseWaitMs);
        EndDialog(hwnd, 0);
        return TRUE;
    case WM_INITDIALOG:
        return TRUE;
    default:
        return FALSE;
    }
    wchar_t szCaption[32];
    swprintf(szCaption, 32, L"Slow window %d", ++g_nDone);
    SetWindowTextW(hwnd, szCaption);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    g_dwCloseWaitMs = argc > 1 ? strtoul(argv[1], nullptr, 10) : 0;
    // A template of no controls: style, extended style, count and place, then menu, class and caption.
    std::vector<WORD> words = {LOWORD(WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT),
                               HIWORD(WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT),
                               0,
                               0,
                               0,
                               10,
                               10,
                               150,
                               60,
                               0,
                               0};
    for (wchar_t ch : std::wstring_view(L"Slow window"))
        words.push_back(ch);
    words.insert(words.end(), {0, 8});
    for (wchar_t ch : std::wstring_view(L"MS Shell Dlg"))
        words.push_back(ch);
    words.push_back(0);
    return static_cast<int>(DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(words.data()), nullptr, SlowDlg_Proc, 0));
}
