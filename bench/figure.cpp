#include "bench/figure.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void ReportAgainst(const char* pszName, double dRatio, const char* pszRelation, double dTarget, bool fMet) {
    std::printf("%-64s %6.2f   target %s %.2f%s\n", pszName, dRatio, pszRelation, dTarget,
                fMet ? "" : "   MISSED");
}

}  // namespace

double SecondsFor(const std::function<void()>& work) {
    LARGE_INTEGER liFrequency, liStart, liEnd;
    QueryPerformanceFrequency(&liFrequency);
    QueryPerformanceCounter(&liStart);
    work();
    QueryPerformanceCounter(&liEnd);
    return static_cast<double>(liEnd.QuadPart - liStart.QuadPart) / liFrequency.QuadPart;
}

double MedianRatio(const Measurement& first, const Measurement& second, int nRounds) {
    std::vector<double> ratios;
    for (int n = 0; n < nRounds; n++) {
        double dFirst = first();
        ratios.push_back(dFirst / second());
    }
    std::ranges::sort(ratios);
    return ratios[ratios.size() / 2];
}

void ReportAtLeast(const char* pszName, double dRatio, double dTarget) {
    ReportAgainst(pszName, dRatio, ">=", dTarget, dRatio >= dTarget);
}

void ReportAtMost(const char* pszName, double dRatio, double dTarget) {
    ReportAgainst(pszName, dRatio, "<=", dTarget, dRatio <= dTarget);
}

void Report(const char* pszName, double dRatio) {
    std::printf("%-64s %6.2f   no target\n", pszName, dRatio);
}
