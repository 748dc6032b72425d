#include <vector>

#include "bench/figure.h"
#include "tests/pellinor/barechat.h"

namespace {

constexpr DWORD LONGEST_RECORD = 4096 + 29;
constexpr int DUMP_LINE_LENGTH = 39;

double SecondsToDump(int nPercentFull) {
    PaneChat chat;
    int cchFill = CChatPane::RESERVED_BYTES / sizeof(WCHAR) * nPercentFull / 100;
    chat.m_statusPane.Append(
        std::vector(cchFill / (DUMP_LINE_LENGTH + 2), std::wstring(DUMP_LINE_LENGTH, L'0')));
    HWND hwndPane = GetDlgItem(chat.m_hwndDlg, IDC_STATUS);
    UpdateWindow(hwndPane);

    std::vector<BYTE> record(LONGEST_RECORD, 'x');
    return SecondsFor([&] {
        DumpBlob(&chat, L"<OUT: Message-blob sent>", record.data(), record.size());
        UpdateWindow(hwndPane);
    });
}

}  // namespace

int main() {
    ReportAtMost("pellinor: showing the longest line's dump, pane 90% full / empty",
                 MedianRatio([] { return SecondsToDump(90); }, [] { return SecondsToDump(0); }), 3);
}
