// Listing a message table: for each entry its id and its text, whose own line break ends the line.
#pragma once

#include "classlib/byteview.h"
#include "classlib/printbuf.h"

// The bytes are a MESSAGE_RESOURCE_DATA. Each block is listed up to its first unsound entry.
// A listing that outgrows its buffer ends in the buffer's report and CFailure.
void ListMessageTable(CByteView table, CPrintBuf& listing);

// Lists a module file's message table, or says why there is none. None of the module's code runs.
// False when the listing outgrew its buffer, whose report the user has then seen.
bool ListModuleMessages(PCWSTR pszPath, CPrintBuf& listing);
