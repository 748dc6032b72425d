// Copies a file past the system's cache, with overlapped reads and writes driven from the calling thread.
#pragma once

#include <windows.h>

// Creates or overwrites the destination. TRUE means that it equals the source; after FALSE, whatever was
// written stays.
BOOL CopyFileUnbuffered(PCWSTR pszFileSrc, PCWSTR pszFileDst);
