#include "tests/support/program.h"

#include <dlgs.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "classlib/common.h"
#include "classlib/text.h"
#include "tests/support/wait.h"

namespace {

constexpr int IDC_BOX_TEXT = 0xFFFF;

bool IsDialog(HWND hwnd) {
    return GetClassLongW(hwnd, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG);
}

// A box has a place for an icon even when it shows none, and belongs to no module.
bool IsMessageBox(HWND hwnd) {
    return IsDialog(hwnd) && GetDlgItem(hwnd, IDC_BOX_TEXT) && GetDlgItem(hwnd, stc1) &&
           !GetWindowLongPtrW(hwnd, GWLP_HINSTANCE);
}

HWND FindWindowOf(DWORD dwProcessId, const std::function<bool(HWND)>& isWanted, HDESK hdesk = nullptr) {
    std::vector<HWND> windows = GetWindowsOf(dwProcessId, hdesk);
    auto it = std::ranges::find_if(windows, isWanted);
    return it == windows.end() ? nullptr : *it;
}

// Names a box that stands in the way, which is the usual reason for a wait to fail.
void WaitOrShowBox(DWORD dwProcessId, const std::wstring& strWhat, const std::function<bool()>& condition) {
    if (Eventually(condition))
        return;
    HWND hwndBox = FindWindowOf(dwProcessId, IsMessageBox);
    ThrowTestError(L"gave up waiting until " + strWhat +
                   (hwndBox ? L"; a box says: " + CWindow(hwndBox).Text(IDC_BOX_TEXT) : L""));
}

}  // namespace

MessageBoxText AnswerBoxOf(DWORD dwProcessId, int nButton, HDESK hdesk) {
    HWND hwnd;
    WaitUntil(L"a message box opens", [&] { return hwnd = FindWindowOf(dwProcessId, IsMessageBox, hdesk); });
    CWindow box(hwnd);
    MessageBoxText text{box.Caption(), box.Text(IDC_BOX_TEXT), GetWindow(hwnd, GW_OWNER)};

    // A lone OK button answers to IDCANCEL on some systems.
    if (nButton == IDOK && !GetDlgItem(hwnd, IDOK))
        nButton = IDCANCEL;
    PostMessageW(hwnd, WM_COMMAND, nButton, reinterpret_cast<LPARAM>(box.Control(nButton)));
    WaitUntil(L"the message box has closed", [&] { return !IsWindow(hwnd); });
    return text;
}

std::wstring ApiErrorText(PCWSTR pszFunction, DWORD dwErr) {
    std::wstring strSystemText = GetSystemErrorText(dwErr);
    return FormatText(L"The Function:  %s\r\nCaused the following error - \r\n", pszFunction) +
           (strSystemText.empty() ? L"" : FormatText(L"Error %d: ", dwErr) + strSystemText);
}

std::wstring CatchFailure(const std::function<void()>& action) {
    std::wstring strText;
    CBackground user([&] { strText = AnswerBoxOf(GetCurrentProcessId()).strText; });
    try {
        action();
    } catch (const CFailure&) {
        user.Join();
        return strText;
    }
    ThrowTestError(L"the expected failure did not happen");
}

int CountHandles(DWORD dwProcessId) {
    std::vector<BYTE> buffer(4 * 1024 * 1024);
    Ensure(
        NT_SUCCESS(NtQuerySystemInformation(SystemHandleInformation, buffer.data(), buffer.size(), nullptr)),
        L"list the handles");
    auto* pInfo = reinterpret_cast<SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    int nHandles = std::ranges::count(std::span(pInfo->Handle, pInfo->Count), dwProcessId,
                                      &SYSTEM_HANDLE_ENTRY::OwnerPid);
    Ensure(nHandles > 0, L"find the process's handles");
    return nHandles;
}

CProgram::CProgram(const std::wstring& strPath, const std::wstring& strArguments, PCWSTR pszDirectory) {
    std::wstring strCommand = L'"' + strPath + L"\" " + strArguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    auto start = [&] {
        return CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, pszDirectory,
                              &si, &pi);
    };
    BOOL fOk = start();
    // Now and then Wine fails to lay out a new process before any of its code runs (its own "err:" line says
    // why). That is no failure of the program, so it is started once more, and the output says so.
    if (!fOk && GetLastError() == ERROR_INTERNAL_ERROR) {
        fprintf(stderr, "Wine could not start %s (error 1359): starting it once more\n",
                ToNarrow(strPath, CP_UTF8).c_str());
        fOk = start();
    }
    Ensure(fOk, L"start " + strPath);
    CloseHandle(pi.hThread);
    m_hProcess = pi.hProcess;
    m_dwProcessId = pi.dwProcessId;
}

CProgram::~CProgram() {
    if (m_hProcess.IsValid() && TerminateProcess(m_hProcess, ERROR_PROCESS_ABORTED))
        WaitForSingleObject(m_hProcess, PATIENCE_MS);
}

bool CProgram::IsRunning() const {
    return WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT;
}

DWORD CProgram::WaitForExit() const {
    WaitOrShowBox(Id(), L"the program ends", [&] { return !IsRunning(); });
    DWORD dwExitCode;
    Ensure(GetExitCodeProcess(m_hProcess, &dwExitCode), L"read the exit code");
    return dwExitCode;
}

CWindow CProgram::Dialog(const std::wstring& strCaption) const {
    auto isWanted = [&](HWND hwnd) {
        return IsDialog(hwnd) && !IsMessageBox(hwnd) && GetTextOf(hwnd).starts_with(strCaption);
    };
    HWND hwnd;
    WaitOrShowBox(Id(), L"the dialog \"" + strCaption + L"\" opens",
                  [&] { return hwnd = FindWindowOf(Id(), isWanted); });
    return CWindow(hwnd);
}

bool CProgram::ShowsBox() const {
    return FindWindowOf(Id(), IsMessageBox);
}

std::wstring CProgram::BoxText() const {
    HWND hwndBox = FindWindowOf(Id(), IsMessageBox);
    return hwndBox ? CWindow(hwndBox).Text(IDC_BOX_TEXT) : L"";
}

int CProgram::CountBoxes() const {
    return std::ranges::count_if(GetWindowsOf(Id()), IsMessageBox);
}

void CProgram::PickFile(const std::wstring& strTitle, const std::wstring& strPath) const {
    CWindow dialog = Dialog(strTitle);
    int nNameField = IsWindowVisible(GetDlgItem(dialog.Handle(), cmb13)) ? cmb13 : edt1;
    dialog.Type(nNameField, strPath);
    dialog.BeginPress(IDOK);
    WaitOrShowBox(Id(), L"the file dialog has closed", [&] { return !IsWindow(dialog.Handle()); });
}
