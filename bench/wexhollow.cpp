#include <windows.h>

#include <intrin.h>

#include "bench/figure.h"
#include "classlib/thread.h"
#include "gantrell/inputcounters.h"
#include "tests/support/wait.h"
#include "wexhollow/inputhooks.h"

namespace {

template <class Lock>
double SecondsForLocking(Lock& lock) {
    return SecondsFor([&] {
        for (int n = 0; n < 5'000'000; n++)
            CAutoLock held(lock);
    });
}

// Both the kernel and the heap are reached through system DLLs, so code that stays within this program
// makes no system call and allocates nothing. Single-stepping shows whether it does.
constexpr DWORD TRAP_FLAG = 0x100;
volatile bool g_fStepping;
volatile int g_nSteps, g_nStepsOutside;

LONG CALLBACK OnStep(EXCEPTION_POINTERS* pep) {
    if (pep->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP)
        return EXCEPTION_CONTINUE_SEARCH;

    MEMORY_BASIC_INFORMATION mbi;
    VirtualQuery(pep->ExceptionRecord->ExceptionAddress, &mbi, sizeof mbi);
    bool fOutside = mbi.AllocationBase != GetModuleHandleW(nullptr);
    g_nSteps = g_nSteps + 1;
    g_nStepsOutside = g_nStepsOutside + fOutside;
    if (g_fStepping)
        pep->ContextRecord->EFlags |= TRAP_FLAG;
    return EXCEPTION_CONTINUE_EXECUTION;
}

double ShareOfStepsOutside(void (*pfnWork)()) {
    g_nSteps = 0;
    g_nStepsOutside = 0;
    g_fStepping = true;
    __writeeflags(__readeflags() | TRAP_FLAG);
    pfnWork();
    g_fStepping = false;
    return static_cast<double>(g_nStepsOutside) / g_nSteps;
}

}  // namespace

int main() {
    COptex optex;
    optex.Initialize(L"Benchmark", nullptr, 4000);
    CCriticalSection cs;
    ReportAtMost("wexhollow: uncontended enter and leave, optex / critical section",
                 MedianRatio([&] { return SecondsForLocking(optex); }, [&] { return SecondsForLocking(cs); }),
                 1.5);

    Ensure(g_PerfData.Install(L"unused.dll") == NO_ERROR && g_PerfData.OpenSharedData() == NO_ERROR,
           L"open the counters");
    CInputHooks hooks;
    AddVectoredExceptionHandler(TRUE, OnStep);
    Ensure(ShareOfStepsOutside([] { HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 1)); }) > 0,
           L"see an allocation by single-stepping");
    ReportAtMost("wexhollow: the hooks' counting, instructions in system code / all", ShareOfStepsOutside([] {
                     CountKeyboardMessage(WM_KEYDOWN);
                     CountMouseMessage(WM_MOUSEMOVE);
                     CountMouseMessage(WM_RBUTTONDOWN);
                 }),
                 0);
}
