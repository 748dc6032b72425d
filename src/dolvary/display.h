// Keeps the dialog in step with the machine and the service that its fields name.
#pragma once

#include "dolvary/serviceform.h"

// The program's one connection; every refresh opens it anew.
extern CScmCtrl g_scm;

// What ShowServiceConfig last put into the fields.
extern ShownService g_shown;

// Opens the service in the name field. False without a connection too.
bool OpenNamedService(HWND hwnd, CServiceCtrl& service, DWORD dwDesiredAccess);

void RefreshServiceList(HWND hwnd);

// When the name is no service's, the fields stay, as a template for creating one.
void ShowServiceConfig(HWND hwnd);

// Adds a line to the status list, or empties the list when there is no status to read.
void AppendStatusLine(HWND hwnd);

void UpdateExecutionButtons(HWND hwnd);
