// A list box of event records. Each line owns, as its item data, the record that it was made from.
#pragma once

#include "corvanel/eventrecord.h"

// Adds a line for each record that the handle has not yet read, and selects the last of them. Returns how
// many it added. A read that fails ends the pass.
int AppendNewRecords(HANDLE hEventLog, HWND hwndList);

std::optional<EventRecord> GetSelectedRecord(HWND hwndList);

void ClearRecords(HWND hwndList);
