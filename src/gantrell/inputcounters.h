// The counters that the input monitor writes and the counter DLL publishes.
#pragma once

#include "gantrell/perfdata.h"

inline constexpr WCHAR PERF_APP_NAME[] = L"Wexhollow";

inline constexpr OBJID OBJID_HARDWARE_INPUT = 100;
inline constexpr CTRID CTRID_KEYSTROKES = 101;
inline constexpr CTRID CTRID_KEYSTROKES_PER_SEC = 102;
inline constexpr CTRID CTRID_MOUSE_MOVES = 103;
inline constexpr CTRID CTRID_MOUSE_MOVES_PER_SEC = 104;

inline constexpr OBJID OBJID_MOUSE_CLICKS = 200;
inline constexpr CTRID CTRID_CLICKS = 201;
inline constexpr CTRID CTRID_CLICKS_PER_SEC = 202;

extern PERFITEM g_PerfItems[];
extern CPerfData g_PerfData;
