// What the monitor shows of a record. A text that is longer than its limit is cut.
#pragma once

#include "corvanel/eventrecord.h"

inline constexpr size_t MAX_LINE_CHARS = 1024 / sizeof(WCHAR) - 1;
inline constexpr size_t MAX_DETAILS_CHARS = 64 * 1024 / sizeof(WCHAR) - 1;
inline constexpr size_t MAX_DETAILS_LINE_CHARS = 1024;

// From seconds since 1970 in UTC, with the zone's present offset.
void RecordTimeToLocalTime(DWORD dwSeconds, SYSTEMTIME& st);

// Date and time, source, event id and computer, with tabs between them.
std::wstring FormatRecordLine(const EventRecord& record);

// Type, category and message, a line each, for a record that was read from this log. Lines longer than
// MAX_DETAILS_LINE_CHARS are broken.
std::wstring FormatRecordDetails(PCWSTR pszLog, const EventRecord& record);
