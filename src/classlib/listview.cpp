#include "classlib/listview.h"

namespace {

LVITEMW DescribeRow(int nRow, UINT uMask) {
    LVITEMW item{};
    item.mask = uMask;
    item.iItem = nRow;
    return item;
}

}  // namespace

void InsertListColumn(HWND hList, int nColumn, PCWSTR pszTitle, int cx) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<PWSTR>(pszTitle);
    column.cx = cx;
    ListView_InsertColumn(hList, nColumn, &column);
}

int InsertListRow(HWND hList, PCWSTR pszText, int nImage, LPARAM lData) {
    LVITEMW item = DescribeRow(0, LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    item.pszText = const_cast<PWSTR>(pszText);
    item.iImage = nImage;
    item.lParam = lData;
    return ListView_InsertItem(hList, &item);
}

std::wstring GetListText(HWND hList, int nRow, int nColumn) {
    // The list does not tell a text's length, only how much of it has fitted.
    for (std::wstring strText(256, L'\0');; strText.resize(2 * strText.size())) {
        LVITEMW item{};
        item.iSubItem = nColumn;
        item.pszText = strText.data();
        item.cchTextMax = strText.size();
        size_t cch = SendMessageW(hList, LVM_GETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
        if (cch + 1 < strText.size())
            return strText.erase(cch);
    }
}

void SetListText(HWND hList, int nRow, int nColumn, PCWSTR pszText) {
    ListView_SetItemText(hList, nRow, nColumn, const_cast<PWSTR>(pszText));
}

LPARAM GetListData(HWND hList, int nRow) {
    LVITEMW item = DescribeRow(nRow, LVIF_PARAM);
    ListView_GetItem(hList, &item);
    return item.lParam;
}

void SetListData(HWND hList, int nRow, LPARAM lData) {
    LVITEMW item = DescribeRow(nRow, LVIF_PARAM);
    item.lParam = lData;
    ListView_SetItem(hList, &item);
}

void SetListImage(HWND hList, int nRow, int nImage) {
    LVITEMW item = DescribeRow(nRow, LVIF_IMAGE);
    item.iImage = nImage;
    ListView_SetItem(hList, &item);
}

std::vector<std::wstring> GetSelectedTexts(HWND hList) {
    std::vector<std::wstring> texts;
    for (int nRow = GetSelectedRow(hList); nRow != NO_ROW; nRow = GetSelectedRow(hList, nRow))
        texts.push_back(GetListText(hList, nRow));
    return texts;
}
