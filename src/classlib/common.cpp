#include "classlib/common.h"

#include <cstdio>

CUnicodeCheck::CUnicodeCheck() {
    if (GetWindowsDirectoryW(nullptr, 0) == 0) {
        ModuleMessageBox("This application requires an OS that supports Unicode.");
        ExitProcess(0);
    }
}

void ModuleMessageBox(PCSTR pszText) {
    char szCaption[256] = "";
    GetModuleFileNameA(nullptr, szCaption, sizeof szCaption);
    szCaption[sizeof szCaption - 1] = '\0';  // older systems leave a cut path unterminated

    HWND hwndOwner = GetActiveWindow();
    MessageBoxA(hwndOwner, pszText, szCaption, hwndOwner ? MB_OK : MB_SERVICE_NOTIFICATION);
}

void FailAndBreak(PCSTR pszText) {
    ModuleMessageBox(pszText);
    throw CFailure();
}

void AssertFailed(PCSTR pszFile, int nLine, PCSTR pszExpression) {
    char szText[256] = "";
    _snprintf(szText, sizeof szText - 1, "File %s, line %d : %s", pszFile, nLine, pszExpression);
    FailAndBreak(szText);
}
