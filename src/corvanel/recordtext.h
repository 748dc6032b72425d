// What the monitor shows of a record. A text that is longer than its limit is cut.
#pragma once

#include "corvanel/eventrecord.h"

inline constexpr size_t MAX_LINE_CHARS = 1024 / sizeof(WCHAR) - 1;
inline constexpr size_t MAX_DETAILS_CHARS = 64 * 1024 / sizeof(WCHAR) - 1;
inline constexpr size_t MAX_DETAILS_LINE_CHARS = 1024;
// Where a line was broken: a sign that every font has, as line continuations are written in some languages.
inline constexpr WCHAR BREAK_MARK[] = L"\u00AC\r\n";
inline constexpr WCHAR DETAILS_CUT_NOTE[] = L"\r\n(cut: the record's texts go on beyond what is shown)";

// From seconds since 1970 in UTC, with the zone's present offset.
void RecordTimeToLocalTime(DWORD dwSeconds, SYSTEMTIME& st);

// Date and time, source, event id and computer, with tabs between them.
std::wstring FormatRecordLine(const EventRecord& record);

// Type, category and message, a line each, for a record that was read from this log, as the record has them.
// A line that the details field would be slow to lay out is broken into lines of MAX_DETAILS_LINE_CHARS, each
// ending in BREAK_MARK; details that are cut end in DETAILS_CUT_NOTE.
std::wstring FormatRecordDetails(PCWSTR pszLog, const EventRecord& record);
