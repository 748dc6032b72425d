// Kestrane running over the stand-in, and the account database as seen from outside it.
#pragma once

#include "kestrane/resource.h"
#include "standin/accountscript.h"
#include "tests/support/listview.h"
#include "tests/support/test.h"

inline const std::wstring THIS_COMPUTER = GetLocalComputerName();

// Sets one of the values of accountscript.h, which also makes the computer reachable.
void Arrange(const std::wstring& strComputer, PCWSTR pszValue, const Strings& list);
Strings Arranged(const std::wstring& strComputer, PCWSTR pszValue);

void AddUser(const std::wstring& strComputer, std::wstring strName);
void AddGroup(const std::wstring& strComputer, std::wstring strName);
bool AccountExists(const std::wstring& strName);

// The picker's path of an account of this computer, and the same account's name with its domain.
std::wstring LocalPath(const std::wstring& strName);
std::wstring LocalName(const std::wstring& strName);

// Straight from the database, each as "domain\name".
Strings MembersOf(PCWSTR pszGroup);
Strings HoldersOf(PCWSTR pszRight, const std::wstring& strComputer = THIS_COMPUTER);

struct Editor {
    // Waits for a command that was held up by a box or a dialog, and fails if another box is open.
    void Settle() const;

    void ExpectError(PCWSTR pszFunction, DWORD dwErr) const;
    std::wstring AnswerNotice() const;

    // The user types into the combo box, which also clears its selection.
    void UseComputer(const std::wstring& strName) const;
    void UseTrustee(const std::wstring& strName) const;
    void Choose(int nComboID, const std::wstring& strEntry) const;

    // Types into the label being edited and ends the edit with a key.
    HWND WaitForLabelEdit() const;
    void NameNewRow(const std::wstring& strName, UINT uKey = VK_RETURN) const;

    // The rights that show a picture.
    Strings Marked(int nPicture) const;

    CWindow OpenMembers(const std::wstring& strGroup) const;
    CWindow OpenHolders(const std::wstring& strRight) const;
    void Pick(const CWindow& list, const Strings& paths, const std::wstring& strTarget = THIS_COMPUTER) const;
    void Finish(const CWindow& list, int nButton) const;

    CProgram program{StandinPath(L"Kestrane.exe")};
    CWindow dialog = program.Dialog(L"Kestrane");
    CListView trustees{dialog, IDC_TRUSTEES};
    CListView rights{dialog, IDC_PRIVILEGES};
};
