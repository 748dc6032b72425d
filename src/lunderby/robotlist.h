// The list view of robot names. It keeps itself sorted.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

class CRobotListView {
public:
    explicit CRobotListView(HWND hwndList);

    // Returns the item's index, or -1.
    int Add(std::wstring strName) const;

    // The first item with exactly this name, if there is one.
    void Remove(const std::wstring& strName) const;
    void Clear() const;

    std::wstring GetName(int nItem) const;

    // -1 for none.
    int GetSelection() const;
    std::optional<std::wstring> GetSelectedName() const;

    // Does nothing for -1.
    void BeginEdit(int nItem) const;

private:
    HWND m_hwndList;
};
