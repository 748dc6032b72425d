// LVM_SORTITEMSEX. Wine gives the comparison the rows' places in its half-sorted copy of the list, where
// Windows gives indexes that the list itself answers to.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <numeric>

#include "classlib/listview.h"
#include "standin/standin.h"

namespace {

bool IsListView(HWND hwnd) {
    WCHAR szClass[32] = L"";
    GetClassNameW(hwnd, szClass, std::size(szClass));
    return _wcsicmp(szClass, WC_LISTVIEWW) == 0;
}

int CALLBACK CompareRanks(LPARAM nRank1, LPARAM nRank2, LPARAM) {
    return nRank1 - nRank2;
}

// Works out the order first, then borrows the rows' item data to have the list take it.
BOOL SortByIndex(HWND hList, PFNLVCOMPARE pfnCompare, LPARAM lParamSort) {
    std::vector<int> order(ListView_GetItemCount(hList));
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order,
                             [=](int nRow1, int nRow2) { return pfnCompare(nRow1, nRow2, lParamSort) < 0; });

    std::vector<LPARAM> data;
    for (int nRow : order) {
        data.push_back(GetListData(hList, nRow));
        SetListData(hList, nRow, data.size());
    }
    BOOL fOk = ListView_SortItems(hList, CompareRanks, 0);
    for (int nRow = 0; nRow < std::ssize(data); nRow++)
        SetListData(hList, nRow, data[nRow]);
    return fOk;
}

}  // namespace

STANDIN LRESULT WINAPI Standin_SendMessageW(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == LVM_SORTITEMSEX && IsListView(hwnd))
        return SortByIndex(hwnd, reinterpret_cast<PFNLVCOMPARE>(lParam), wParam);
    return SendMessageW(hwnd, uMsg, wParam, lParam);
}
