// A program under test, and the windows and message boxes that it opens.
#pragma once

#include "classlib/autoclose.h"
#include "tests/support/window.h"

struct MessageBoxText {
    std::wstring strCaption;
    std::wstring strText;
    HWND hwndOwner = nullptr;  // null when the box belongs to no window
};

// Waits for a message box of a process, reads it and presses a button.
MessageBoxText AnswerBoxOf(DWORD dwProcessId, int nButton = IDOK, HDESK hdesk = nullptr);

// What the error box that Kestrane, Brisquel and Dolvary share says of a call that failed.
std::wstring ApiErrorText(PCWSTR pszFunction, DWORD dwErr);

// Runs code of this process that has to show one box and then throw CFailure. Returns the box's text.
std::wstring CatchFailure(const std::function<void()>& action);

// The handles that a process holds. (Wine's GetProcessHandleCount always answers 0.)
int CountHandles(DWORD dwProcessId);

class CProgram {
public:
    // The program inherits the test's environment and, unless one is given, its current directory.
    explicit CProgram(const std::wstring& strPath, const std::wstring& strArguments = L"",
                      PCWSTR pszDirectory = nullptr);
    CProgram(CProgram&&) = default;

    // Ends the program if it still runs.
    ~CProgram();

    DWORD Id() const { return m_dwProcessId; }
    HANDLE Handle() const { return m_hProcess; }
    bool IsRunning() const;

    // Returns the exit code.
    DWORD WaitForExit() const;

    // Waits for a window, other than a message box, whose caption begins like this.
    CWindow Dialog(const std::wstring& strCaption = L"") const;

    bool ShowsBox() const;
    std::wstring BoxText() const;  // of a box that is open, which stays open; empty when there is none
    int CountBoxes() const;
    MessageBoxText AnswerBox(int nButton = IDOK) const { return AnswerBoxOf(Id(), nButton); }

    // Types a path into the open-file dialog with this title and presses Open.
    void PickFile(const std::wstring& strTitle, const std::wstring& strPath) const;

private:
    CAutoHandle m_hProcess;
    DWORD m_dwProcessId;
};
