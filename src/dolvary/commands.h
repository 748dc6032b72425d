// The buttons that act on a service or on the database. Each opens the service with just the rights it needs,
// and none waits for it: the status list shows what came of a start or a control.
#pragma once

#include <windows.h>

// Does nothing for any other control.
void RunServiceCommand(HWND hwnd, int nID);
