// Rows, columns and the selection of a list view.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

inline constexpr int NO_ROW = -1;

void InsertListColumn(HWND hList, int nColumn, PCWSTR pszTitle, int cx);

// Inserts a row at the top, or in its place if the list is sorted. Returns its index, or NO_ROW.
int InsertListRow(HWND hList, PCWSTR pszText, int nImage = 0, LPARAM lData = 0);

std::wstring GetListText(HWND hList, int nRow, int nColumn = 0);
void SetListText(HWND hList, int nRow, int nColumn, PCWSTR pszText);

LPARAM GetListData(HWND hList, int nRow);
void SetListData(HWND hList, int nRow, LPARAM lData);
void SetListImage(HWND hList, int nRow, int nImage);

// The first selected row after the one given, or NO_ROW.
inline int GetSelectedRow(HWND hList, int nAfter = NO_ROW) {
    return ListView_GetNextItem(hList, nAfter, LVNI_SELECTED);
}

// The first column of every selected row, from the top down.
std::vector<std::wstring> GetSelectedTexts(HWND hList);
