#include "bench/figure.h"
#include "halvestre/messagetable.h"
#include "tests/halvestre/tables.h"

namespace {

double SecondsPerEntry(int nEntries) {
    Bytes table = BuildTable({{1, Strings(nEntries, L"A message of about the usual length for one.\r\n")}});
    CPrintBuf listing(128 * 1024 * 1024);
    double dSeconds = SecondsFor([&] { ListMessageTable(table, listing); });
    Ensure(listing.GetLength() > nEntries * 50, L"list every entry");
    return dSeconds / nEntries;
}

}  // namespace

int main() {
    ReportAtMost("halvestre: cost an entry, 100,000 / 10,000",
                 MedianRatio([] { return SecondsPerEntry(100'000); }, [] { return SecondsPerEntry(10'000); }),
                 1.5);
}
