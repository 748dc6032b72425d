// Ostravin: copies a chosen file to Ostravin.cpy in the current directory.
#include "classlib/autoclose.h"
#include "classlib/dialog.h"
#include "classlib/text.h"
#include "ostravin/filecopy.h"
#include "ostravin/resource.h"

namespace {

constexpr FilePrompt SOURCE_PROMPT{
    .pszTitle = L"Select file to copy",
    .pszFilter = L"*.*\0*.*\0",
    .pszInitialName = L"*.*",
};

void ShowFileSize(HWND hwnd, const std::wstring& strPath) {
    CAutoFile hFile(CreateFileW(strPath.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER liSize;
    if (hFile.IsValid() && GetFileSizeEx(hFile, &liSize))
        SetControlText(hwnd, IDC_FILE_SIZE, FormatText(L"%I64d", liSize.QuadPart));
}

void OnBrowse(HWND hwnd) {
    std::optional<std::wstring> strPath = PickFile(hwnd, SOURCE_PROMPT);
    if (strPath) {
        SetControlText(hwnd, IDC_PATH, *strPath);
        ShowFileSize(hwnd, *strPath);
    }
    EnableControl(hwnd, IDOK, strPath.has_value());
}

void OnCopy(HWND hwnd) {
    std::wstring strPath = GetControlText(hwnd, IDC_PATH, MAX_PATH - 1);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    BOOL fOk = CopyFileUnbuffered(strPath.c_str(), L"Ostravin.cpy");
    ModuleMessageBox(fOk ? "File Copy Successful" : "File Copy Failed");
}

BOOL OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_OSTRAVIN);
    EnableControl(hwnd, IDOK, false);
    return TRUE;
}

void OnCommand(HWND hwnd, int nID) {
    switch (nID) {
    case IDC_BROWSE:
        OnBrowse(hwnd);
        break;
    case IDOK:
        OnCopy(hwnd);
        break;
    case IDCANCEL:
        EndDialog(hwnd, nID);
        break;
    }
}

DialogResult CopyDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog(hwnd);
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<CopyDlg_Proc>(IDD_OSTRAVIN);
    return 0;
}
