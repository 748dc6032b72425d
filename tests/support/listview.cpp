#include "tests/support/listview.h"

#include <algorithm>

#include "tests/support/wait.h"

namespace {

constexpr int TEXT_CHARS = 2048;  // the text follows the item in the remote block

}  // namespace

CListView::CListView(const CWindow& dialog, int nID) : m_dialog(dialog), m_nID(nID) {
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(dialog.Handle(), &dwProcessId);
    m_hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
    m_pbRemote = static_cast<BYTE*>(VirtualAllocEx(
        m_hProcess, nullptr, sizeof(LVITEMW) + TEXT_CHARS * sizeof(WCHAR), MEM_COMMIT, PAGE_READWRITE));
    Ensure(m_pbRemote, L"allocate in the list view's process");
}

CListView::~CListView() {
    VirtualFreeEx(m_hProcess, m_pbRemote, 0, MEM_RELEASE);
}

void CListView::Exchange(UINT uMsg, WPARAM wParam, LVITEMW& item) const {
    Ensure(WriteProcessMemory(m_hProcess, m_pbRemote, &item, sizeof item, nullptr), L"write the item");
    m_dialog.Send(m_nID, uMsg, wParam, reinterpret_cast<LPARAM>(m_pbRemote));
    Ensure(ReadProcessMemory(m_hProcess, m_pbRemote, &item, sizeof item, nullptr), L"read the item");
}

int CListView::Count() const {
    return m_dialog.Send(m_nID, LVM_GETITEMCOUNT);
}

std::wstring CListView::Text(int nRow, int nColumn) const {
    LVITEMW item{};
    item.iSubItem = nColumn;
    item.pszText = reinterpret_cast<PWSTR>(m_pbRemote + sizeof item);
    item.cchTextMax = TEXT_CHARS;
    Exchange(LVM_GETITEMTEXTW, nRow, item);

    WCHAR szText[TEXT_CHARS];
    Ensure(ReadProcessMemory(m_hProcess, m_pbRemote + sizeof item, szText, sizeof szText, nullptr),
           L"read the text");
    return szText;
}

Strings CListView::Column(int nColumn) const {
    Strings texts;
    for (int nRow = 0, nRows = Count(); nRow < nRows; nRow++)
        texts.push_back(Text(nRow, nColumn));
    return texts;
}

int CListView::Image(int nRow) const {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    Exchange(LVM_GETITEMW, 0, item);
    return item.iImage;
}

int CListView::Find(const std::wstring& strText) const {
    int nRow = 0;
    WaitUntil(L"the list shows " + strText, [&] {
        Strings texts = Column();
        nRow = std::ranges::find(texts, strText) - texts.begin();
        return nRow < std::ssize(texts);
    });
    return nRow;
}

void CListView::SetState(int nRow, UINT uState) const {
    LVITEMW item{};
    item.state = uState;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Exchange(LVM_SETITEMSTATE, nRow, item);
}

void CListView::Select(const Strings& rows) const {
    SetState(-1, 0);
    for (const std::wstring& strRow : rows)
        SetState(Find(strRow), LVIS_SELECTED | LVIS_FOCUSED);
}
