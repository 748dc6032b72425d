#include "classlib/apierror.h"

#include "classlib/printbuf.h"

void ReportApiError(PCWSTR pszFunction, DWORD dwErr, HWND hwndOwner) {
    CPrintBuf text;
    text.Print(L"The Function:  %s\r\n", pszFunction);
    text.Print(L"Caused the following error - \r\n");
    text.PrintError(dwErr);
    MessageBoxW(hwndOwner, text.GetText(), g_pszErrorCaption, MB_OK);
}
