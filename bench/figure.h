// Timing two things side by side and printing their ratio.
#pragma once

#include <functional>

// Runs something once and returns the seconds that count.
using Measurement = std::function<double()>;

double SecondsFor(const std::function<void()>& work);

// The median of first / second over rounds that alternate the two, so that both see the same machine.
double MedianRatio(const Measurement& first, const Measurement& second, int nRounds = 7);

void ReportAtLeast(const char* pszName, double dRatio, double dTarget);
void ReportAtMost(const char* pszName, double dRatio, double dTarget);
void Report(const char* pszName, double dRatio);
