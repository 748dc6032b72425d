#include "gantrell/inputcounters.h"

constinit PERFITEM g_PerfItems[] = {
    PerfObject(
        OBJID_HARDWARE_INPUT, L"Hardware Input",
        L"The Hardware Input object type includes those counters that apply to keystrokes and mouse moves.",
        CTRID_KEYSTROKES),
    PerfCounter(CTRID_KEYSTROKES, L"Keystrokes", L"The number of down and up keystrokes",
                PERF_COUNTER_RAWCOUNT),
    PerfCounter(CTRID_KEYSTROKES_PER_SEC, L"Keystrokes/sec",
                L"The number of down and up keystrokes per second", PERF_COUNTER_COUNTER),
    PerfCounter(CTRID_MOUSE_MOVES, L"Mouse moves", L"The number of mouse moves", PERF_COUNTER_RAWCOUNT),
    PerfCounter(CTRID_MOUSE_MOVES_PER_SEC, L"Mouse moves/sec", L"The number of mouse moves per second",
                PERF_COUNTER_COUNTER),

    PerfObject(OBJID_MOUSE_CLICKS, L"Mouse Clicks",
               L"The Mouse Clicks object type includes those counters that apply to mouse button clicks.",
               CTRID_CLICKS, /*MaxInstances=*/4, /*cchMaxInstName=*/10),
    PerfCounter(CTRID_CLICKS, L"Clicks", L"The number of down clicks", PERF_COUNTER_RAWCOUNT),
    PerfCounter(CTRID_CLICKS_PER_SEC, L"Clicks/sec", L"The number of down clicks per second",
                PERF_COUNTER_COUNTER),

    {PIT_END},
};

CPerfData g_PerfData(PERF_APP_NAME, g_PerfItems);
