#include "lunderby/robotlist.h"

#include <commctrl.h>

#include "tobrenza/protocol.h"

CRobotListView::CRobotListView(HWND hwndList) : m_hwndList(hwndList) {
    RECT rc;
    GetClientRect(m_hwndList, &rc);
    WCHAR szTitle[] = L"Robots";
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = szTitle;
    column.cx = rc.right / 2;
    ListView_InsertColumn(m_hwndList, 0, &column);
}

int CRobotListView::Add(std::wstring strName) const {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = strName.data();
    return ListView_InsertItem(m_hwndList, &item);
}

void CRobotListView::Remove(const std::wstring& strName) const {
    // The list view's own search ignores case.
    for (int nItem = 0, nItems = ListView_GetItemCount(m_hwndList); nItem < nItems; nItem++) {
        if (GetName(nItem) == strName) {
            ListView_DeleteItem(m_hwndList, nItem);
            return;
        }
    }
}

void CRobotListView::Clear() const {
    ListView_DeleteAllItems(m_hwndList);
}

std::wstring CRobotListView::GetName(int nItem) const {
    RobotNameField szName{};
    ListView_GetItemText(m_hwndList, nItem, 0, szName, ARRAYSIZE(szName));
    return szName;
}

int CRobotListView::GetSelection() const {
    return ListView_GetNextItem(m_hwndList, -1, LVNI_SELECTED);
}

std::optional<std::wstring> CRobotListView::GetSelectedName() const {
    int nItem = GetSelection();
    return nItem < 0 ? std::nullopt : std::optional(GetName(nItem));
}

void CRobotListView::BeginEdit(int nItem) const {
    if (nItem < 0)
        return;
    SetFocus(m_hwndList);
    ListView_EditLabel(m_hwndList, nItem);
}
