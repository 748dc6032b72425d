// Corvanel: lists the records of an event log as they arrive, and shows the selected one's texts.
#include <atomic>
#include <iterator>
#include <utility>

#include "classlib/printbuf.h"
#include "classlib/text.h"
#include "classlib/uilayout.h"
#include "classlib/watcherthread.h"
#include "corvanel/recordlist.h"
#include "corvanel/recordtext.h"
#include "corvanel/resource.h"

namespace {

constexpr UINT WM_LOG_CHANGED = WM_APP;
constexpr size_t MAX_NAME_CHARS = 255;
constexpr PCWSTR LOG_NAMES[] = {L"System", L"Security", L"Application"};
constexpr int TAB_STOPS[] = {85, 135, 175};

HANDLE g_hEventLog;     // null while not monitoring
std::wstring g_strLog;  // the log that the lines came from; the box may show another by now
CAutoHandle g_hNotifyEvent;
HWND g_hwndDlg;
CUILayout g_layout;
CWatcherThread g_watcher;

// Whether a notice waits in the dialog's queue. A burst of pulses then adds none: the pass that the waiting
// one asks for reads whatever they announce.
std::atomic<bool> g_fNoticePosted;

// A pulse between two waits is lost, but every pass reads to the end of the log.
unsigned WatcherThread(void*) {
    while (g_watcher.WaitForSignal(g_hNotifyEvent)) {
        if (!g_fNoticePosted.exchange(true) && !PostMessageW(g_hwndDlg, WM_LOG_CHANGED, 0, 0))
            g_fNoticePosted = false;
    }
    return 0;
}

void ShowRecordDetails(HWND hwnd) {
    if (std::optional<EventRecord> record = GetSelectedRecord(GetDlgItem(hwnd, IDC_RECORDS)))
        SetControlText(hwnd, IDC_DETAILS, FormatRecordDetails(g_strLog.c_str(), *record));
}

void ShowError(HWND hwnd, DWORD dwErr) {
    CPrintBuf text;
    text.PrintError(dwErr);
    MessageBoxW(hwnd, text.GetText(), nullptr, MB_OK);
}

void StartMonitoring(HWND hwnd) {
    std::wstring strComputer = GetControlText(hwnd, IDC_COMPUTER, MAX_NAME_CHARS);
    g_strLog = GetControlText(hwnd, IDC_LOG, MAX_NAME_CHARS);

    VERIFY(g_hEventLog == NULL);
    g_hEventLog = OpenEventLogW(strComputer.c_str(), g_strLog.c_str());
    if (!g_hEventLog)
        return ShowError(hwnd, GetLastError());

    // Another computer's log refuses this, and is then listed as it stands.
    NotifyChangeEventLog(g_hEventLog, g_hNotifyEvent);
}

void StopMonitoring(HWND hwnd) {
    if (g_hEventLog) {
        VERIFY(CloseEventLog(g_hEventLog));
        g_hEventLog = nullptr;
        ClearRecords(GetDlgItem(hwnd, IDC_RECORDS));
    }
    SetControlText(hwnd, IDC_DETAILS, L"");
}

// What the dialog thread has been asked to do.
enum Work : unsigned { WORK_NONE = 0, WORK_RESTART = 1, WORK_PASS = 2, WORK_DETAILS = 4 };
unsigned g_wanted = WORK_NONE;
bool g_fWorking;

constexpr UINT_PTR IDT_WORK = 1;

bool TakeWork(Work work) {
    bool fWanted = g_wanted & work;
    g_wanted &= ~work;
    return fWanted;
}

// A timer's message comes only once input, posted messages and painting have all been dealt with.
void WorkWhenIdle(HWND hwnd) {
    SetTimer(hwnd, IDT_WORK, 0, nullptr);
}

// A box that the monitor shows runs a message loop of its own. There the watcher's notices, the list's
// selections and "Monitor" only leave their work here, for when the box has been answered: run inside the
// box, they would open a box over it, or render one line while another is being written.
void DoWork(HWND hwnd) {
    if (std::exchange(g_fWorking, true))
        return;
    while (g_wanted != WORK_NONE) {
        if (TakeWork(WORK_RESTART)) {
            StopMonitoring(hwnd);
            StartMonitoring(hwnd);
            g_wanted |= WORK_PASS;
        } else if (TakeWork(WORK_PASS)) {
            // Nothing to read while not monitoring: a notice can outlive its log, and a start can fail. The
            // newest of all that the notices brought is rendered, once.
            if (g_hEventLog && AppendNewRecords(g_hEventLog, GetDlgItem(hwnd, IDC_RECORDS)) > 0)
                g_wanted |= WORK_DETAILS;
        } else if (TakeWork(WORK_DETAILS)) {
            ShowRecordDetails(hwnd);
        }
    }
    g_fWorking = false;
}

void Want(HWND hwnd, Work work) {
    g_wanted |= work;
    DoWork(hwnd);
}

BOOL MonitorDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_CORVANEL);
    g_hwndDlg = hwnd;

    g_layout.Initialize(hwnd);
    g_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_MIDDLE_RIGHT, IDC_RECORDS);
    g_layout.AnchorControl(ANCHOR_MIDDLE_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_DETAILS);

    for (PCWSTR pszLog : LOG_NAMES)
        SendDlgItemMessageW(hwnd, IDC_LOG, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszLog));
    SendDlgItemMessageW(hwnd, IDC_LOG, CB_SELECTSTRING, -1, reinterpret_cast<LPARAM>(L"Application"));
    SetControlText(hwnd, IDC_COMPUTER, GetLocalComputerName());
    SendDlgItemMessageW(hwnd, IDC_RECORDS, LB_SETTABSTOPS, std::size(TAB_STOPS),
                        reinterpret_cast<LPARAM>(TAB_STOPS));

    // Once the window shows.
    g_wanted |= WORK_RESTART;
    WorkWhenIdle(hwnd);
    SetFocus(GetDlgItem(hwnd, IDC_DETAILS));
    return FALSE;
}

void MonitorDlg_OnCommand(HWND hwnd, int nID, UINT uNotify) {
    switch (nID) {
    case IDCANCEL:
        StopMonitoring(hwnd);
        EndDialog(hwnd, nID);
        break;
    case IDC_MONITOR:
        Want(hwnd, WORK_RESTART);
        break;
    case IDC_RECORDS:
        if (uNotify == LBN_SELCHANGE)
            Want(hwnd, WORK_DETAILS);
        break;
    }
}

DialogResult MonitorDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return MonitorDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        MonitorDlg_OnCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_LOG_CHANGED:
        g_fNoticePosted = false;
        g_wanted |= WORK_PASS;
        WorkWhenIdle(hwnd);
        return NOT_HANDLED;
    case WM_TIMER:
        if (wParam != IDT_WORK)
            break;
        KillTimer(hwnd, IDT_WORK);
        DoWork(hwnd);
        return 0;
    }
    return g_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    g_hNotifyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_watcher.Start<WatcherThread, void>(nullptr);
    RunDialog<MonitorDlg_Proc>(IDD_CORVANEL);
    g_watcher.Stop();
    return 0;
}
