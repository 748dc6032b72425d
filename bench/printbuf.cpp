#include "classlib/printbuf.h"

#include "bench/figure.h"

namespace {

constexpr int MB = 1024 * 1024;

double SecondsPerCharacter(int cbText) {
    CPrintBuf buf(128 * MB);
    double dSeconds = SecondsFor([&] {
        for (int n = 0; buf.GetLength() < cbText / 2; n++)
            buf.Print(L"%08X   %s\r\n", n, L"A line about as long as a message in a listing.");
    });
    return dSeconds / buf.GetLength();
}

}  // namespace

int main() {
    ReportAtMost(
        "printbuf: cost a character, 64 MB / 1 MB",
        MedianRatio([] { return SecondsPerCharacter(64 * MB); }, [] { return SecondsPerCharacter(MB); }),
        1.2);

    CPrintBuf empty(128 * MB);
    MEMORY_BASIC_INFORMATION mbi;
    VirtualQuery(empty.GetText(), &mbi, sizeof mbi);
    ReportAtMost("printbuf: pages that an empty 128 MB buffer commits", mbi.RegionSize / 4096.0, 1);
}
