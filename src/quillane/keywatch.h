// The values of a registry key as text, once or after every change.
#pragma once

#include <functional>
#include <string>

#include "classlib/watcherthread.h"

// A line a value: its name, a tab and its data, cut to bounds. It ends early, cut, once the caller gives up.
std::wstring ListValues(
    HKEY hkey, const std::function<bool()>& isGivingUp = [] { return false; });

// Opens or creates a key below HKEY_LOCAL_MACHINE and shows its listing, now and whenever the key changes,
// until the thread is stopped. A key that cannot be had gives one empty listing.
void WatchKey(const std::wstring& strPath, const CWatcherThread& thread,
              const std::function<void(const std::wstring&)>& show);
