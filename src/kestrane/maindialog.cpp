#include "kestrane/maindialog.h"

#include "classlib/listview.h"
#include "classlib/text.h"
#include "kestrane/resource.h"

std::wstring GetManagedComputerName(HWND hwnd) {
    PCWSTR pszComputer = GetMainState(hwnd).szComputer;
    return *pszComputer && !IsLocalComputerSelected(hwnd) ? pszComputer : GetLocalComputerName();
}

bool IsLocalComputerSelected(HWND hwnd) {
    return SendDlgItemMessageW(hwnd, IDC_COMPUTER, CB_GETCURSEL, 0, 0) == 0;
}

bool IsGroupRow(HWND hList, int nRow) {
    return GetListText(hList, nRow, 1).starts_with(L'G');
}

void UpdateButtons(HWND hwnd) {
    HWND hTrustees = GetDlgItem(hwnd, IDC_TRUSTEES);
    int nTrustee = GetSelectedRow(hTrustees);
    EnableControl(hwnd, IDC_REMOVE, nTrustee != NO_ROW);
    EnableControl(hwnd, IDC_MEMBERS, nTrustee != NO_ROW && IsGroupRow(hTrustees, nTrustee));

    bool fRightSelected = GetSelectedRow(GetDlgItem(hwnd, IDC_PRIVILEGES)) != NO_ROW;
    for (int nID : {IDC_PRIVILEGED, IDC_GRANT, IDC_DENY})
        EnableControl(hwnd, nID, fRightSelected);
}

int CALLBACK CompareListItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
    const auto& click = *reinterpret_cast<const NMLISTVIEW*>(lParamSort);
    auto compare = [&](int nColumn) {
        return lstrcmpiW(GetListText(click.hdr.hwndFrom, lParam1, nColumn).c_str(),
                         GetListText(click.hdr.hwndFrom, lParam2, nColumn).c_str());
    };
    return AtSystemEdge([&] {
        int nOrder = compare(click.iSubItem);
        return nOrder ? nOrder : compare(click.iSubItem == 1 ? 0 : 1);
    });
}

void AddToHistory(HWND hwnd, int nComboID, PCWSTR pszEntry) {
    auto lEntry = reinterpret_cast<LPARAM>(pszEntry);
    if (SendDlgItemMessageW(hwnd, nComboID, CB_FINDSTRINGEXACT, -1, lEntry) == CB_ERR)
        SendDlgItemMessageW(hwnd, nComboID, CB_ADDSTRING, 0, lEntry);
}

std::wstring GetSelectedEntry(HWND hwndCombo) {
    LRESULT nEntry = SendMessageW(hwndCombo, CB_GETCURSEL, 0, 0);
    LRESULT cch = SendMessageW(hwndCombo, CB_GETLBTEXTLEN, nEntry, 0);
    if (cch == CB_ERR)
        return L"";

    std::wstring strEntry(cch, L'\0');
    SendMessageW(hwndCombo, CB_GETLBTEXT, nEntry, reinterpret_cast<LPARAM>(strEntry.data()));
    return strEntry.c_str();
}
