// A record's texts, from the message modules that its source has registered on this machine.
// Nothing is kept from one call to the next, and every failure gives no text.
#pragma once

#include "corvanel/eventrecord.h"

using MessageText = std::optional<std::wstring>;

// A message from the modules that a registry value of the source lists, with the record's insertion strings
// filled in and without its last line break.
MessageText FormatSourceMessage(PCWSTR pszLog, const EventRecord& record, DWORD dwMessageID, PCWSTR pszValue);

// The event's message, with each "%5" or "%%5" in it replaced by that parameter message. Only the first
// hundred are looked up; the rest of the text stays as it stands.
MessageText FormatEventMessage(PCWSTR pszLog, const EventRecord& record);
