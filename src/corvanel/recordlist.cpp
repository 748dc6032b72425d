#include "corvanel/recordlist.h"

#include <windowsx.h>

#include <cstdlib>

#include "classlib/autoclose.h"
#include "classlib/common.h"
#include "corvanel/recordtext.h"

namespace {

using CAutoRecord = CAutoClose<EVENTLOGRECORD*, std::free>;

// Invalid at the end of the log, and on any failure.
CAutoRecord ReadNextRecord(HANDLE hEventLog) {
    constexpr DWORD READ_FLAGS = EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ;
    BYTE bProbe;
    DWORD cbRead = 0, cbNeeded = 0;
    if (ErrorOf(ReadEventLogW(hEventLog, READ_FLAGS, 0, &bProbe, sizeof bProbe, &cbRead, &cbNeeded)) !=
            ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0)
        return {};

    DWORD cbRecord = cbNeeded;
    CAutoRecord pelr(static_cast<EVENTLOGRECORD*>(std::malloc(cbRecord)));
    VERIFY(pelr != NULL);
    if (!ReadEventLogW(hEventLog, READ_FLAGS, 0, pelr, cbRecord, &cbRead, &cbNeeded) ||
        cbRead < sizeof pelr->Length || cbRead > cbRecord)
        return {};

    // From here on the length can be trusted, whatever the record claimed.
    pelr->Length = cbRead;
    return pelr;
}

EventRecord Parse(const EVENTLOGRECORD* pelr) {
    return ParseRecord({pelr, pelr->Length});
}

EVENTLOGRECORD* GetRecord(HWND hwndList, int nLine) {
    return reinterpret_cast<EVENTLOGRECORD*>(ListBox_GetItemData(hwndList, nLine));
}

}  // namespace

int AppendNewRecords(HANDLE hEventLog, HWND hwndList) {
    // Drawing the list and its scroll bar for every line would cost more than all the rest.
    SetWindowRedraw(hwndList, FALSE);
    std::optional<int> nNewest;
    int cAdded = 0;
    while (CAutoRecord pelr = ReadNextRecord(hEventLog)) {
        int nLine = ListBox_AddString(hwndList, FormatRecordLine(Parse(pelr)).c_str());
        if (nLine < 0)
            break;  // the list is full: this record is dropped, and the rest wait in the log
        SendMessageW(hwndList, LB_SETITEMDATA, nLine, reinterpret_cast<LPARAM>(pelr.Detach()));
        nNewest = nLine;
        cAdded++;
    }
    SetWindowRedraw(hwndList, TRUE);

    if (!nNewest)
        return 0;
    SendMessageW(hwndList, LB_SETCURSEL, *nNewest, 0);
    InvalidateRect(hwndList, nullptr, TRUE);
    return cAdded;
}

std::optional<EventRecord> GetSelectedRecord(HWND hwndList) {
    int nLine = ListBox_GetCurSel(hwndList);
    if (nLine == LB_ERR)
        return std::nullopt;
    return Parse(GetRecord(hwndList, nLine));
}

// The list would hand back each line that still has a record, with a message to the dialog: that would cost
// more than all the rest of the clearing.
void ClearRecords(HWND hwndList) {
    for (int nLine = 0, nLines = ListBox_GetCount(hwndList); nLine < nLines; nLine++) {
        std::free(GetRecord(hwndList, nLine));
        SendMessageW(hwndList, LB_SETITEMDATA, nLine, 0);
    }
    SendMessageW(hwndList, LB_RESETCONTENT, 0, 0);
}
