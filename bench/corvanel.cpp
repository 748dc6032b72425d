#include "bench/figure.h"
#include "corvanel/recordlist.h"
#include "tests/corvanel/sources.h"

namespace {

void Fill(PCWSTR pszLog, int nRecords) {
    for (int n = 0; n < nRecords; n++)
        ReportWarning(pszLog, n, {L"an insertion string", L"and another"});
}

double SecondsPerRecord(PCWSTR pszLog, int nRecords) {
    CAutoClose<HWND, DestroyWindow> hwndList(
        CreateWindowW(L"ListBox", nullptr, WS_POPUP | WS_VISIBLE | WS_VSCROLL | LBS_USETABSTOPS, 0, 0, 400,
                      120, nullptr, nullptr, nullptr, nullptr));
    CAutoClose<HANDLE, CloseEventLog> hLog(OpenEventLogW(nullptr, pszLog));
    double dSeconds = SecondsFor([&] { AppendNewRecords(hLog, hwndList); });
    Ensure(SendMessageW(hwndList, LB_GETCOUNT, 0, 0) == nRecords, L"list every record");
    ClearRecords(hwndList);
    return dSeconds / nRecords;
}

}  // namespace

int main() {
    constexpr int MANY = 20'000, FEW = MANY / 10;
    Fill(L"Application", MANY);
    Fill(L"System", FEW);
    ReportAtMost("corvanel: cost a record, 20,000 / 2,000",
                 MedianRatio([] { return SecondsPerRecord(L"Application", MANY); },
                             [] { return SecondsPerRecord(L"System", FEW); }, 5),
                 1.5);
}
