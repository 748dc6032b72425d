// A record's texts, from the message modules that its source has registered on this machine.
// Nothing is kept from one call to the next, and every failure gives no text.
#pragma once

#include "corvanel/eventrecord.h"

// The most of a message that anyone is shown. A longer message is made only so far and a little beyond, and
// says that it was cut.
inline constexpr size_t MAX_MESSAGE_CHARS = 64 * 1024 / sizeof(WCHAR) - 1;

struct MessageText : std::optional<std::wstring> {
    using std::optional<std::wstring>::optional;
    bool fCut = false;
};

// A message from the modules that a registry value of the source lists, with the record's insertion strings
// filled in and without its last line break.
MessageText FormatSourceMessage(PCWSTR pszLog, const EventRecord& record, DWORD dwMessageID, PCWSTR pszValue);

// The event's message, with each "%5" or "%%5" in it replaced by that parameter message. Only the first
// hundred are looked up; the rest are written as those that were not found, "%5".
MessageText FormatEventMessage(PCWSTR pszLog, const EventRecord& record);
