#include "corvanel/recordtext.h"
#include "corvanel/resource.h"
#include "nimbrel/resource.h"
#include "standin/eventlog.h"
#include "tests/corvanel/sources.h"
#include "tests/support/answers.h"
#include "tests/support/test.h"

namespace {

struct Monitor {
    // Modules named without a path are looked for in the current directory too.
    explicit Monitor(PCWSTR pszDirectory = nullptr)
        : program(StandinPath(L"Corvanel.exe"), L"", pszDirectory) {}

    CProgram program;
    CWindow dialog = program.Dialog(L"Corvanel");

    // Waits until the list has this many lines, and returns the details that go with them.
    std::wstring DetailsAt(int nLines) const {
        WaitUntil(FormatText(L"the list has %d lines", nLines),
                  [&] { return dialog.Send(IDC_RECORDS, LB_GETCOUNT) == nLines; });
        return dialog.Text(IDC_DETAILS);
    }

    std::wstring DetailsOf(int nLine) const {
        dialog.Select(IDC_RECORDS, nLine);
        return dialog.Text(IDC_DETAILS);
    }

    // Selects the lines in turn as a user's clicks would, without waiting for the renders they ask for.
    void PostSelections(std::initializer_list<int> lines) const {
        HWND hwndList = dialog.Control(IDC_RECORDS);
        for (int nLine : lines) {
            PostMessageW(hwndList, LB_SETCURSEL, nLine, 0);
            PostMessageW(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDC_RECORDS, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hwndList));
        }
    }
};

}  // namespace

SYSTEM_TEST("the logger's events arrive with their texts, and lose them with its registration") {
    CProgram logger(StandinPath(L"Nimbrel.exe"));
    CWindow loggerDialog = logger.Dialog();
    loggerDialog.Press(IDC_INSTALL);
    // Out of the monitor's picture.
    SetWindowPos(loggerDialog.Handle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    Monitor monitor;
    const CWindow& dialog = monitor.dialog;
    CHECK(dialog.Items(IDC_LOG) == Strings{L"Application", L"Security", L"System"});
    CHECK(dialog.Text(IDC_COMPUTER) == GetLocalComputerName());
    CHECK(monitor.DetailsAt(1) ==
          L"Type: Information\r\nCategory: Application execution status\r\nMessage: Application started.");

    loggerDialog.Type(IDC_ERROR_CODE, L"5");
    loggerDialog.Press(IDC_SIMULATE);
    std::wstring strDenied = GetSystemErrorText(ERROR_ACCESS_DENIED);
    strDenied.resize(strDenied.rfind(L"\r\n"));
    CHECK(monitor.DetailsAt(2) ==
          L"Type: Error\r\nCategory: Application event\r\nMessage: Application generated error code 5: \"" +
              strDenied + L"\"");
    CHECK(dialog.Items(IDC_RECORDS).at(1).ends_with(L"\tNimbrel\t00000066\t" + GetLocalComputerName()));
    dialog.Screenshot(L"corvanel");

    RECT rcList = dialog.Bounds(IDC_RECORDS), rcDetails = dialog.Bounds(IDC_DETAILS);
    dialog.GrowBy(160, 100);
    CHECK(dialog.Bounds(IDC_RECORDS).bottom == rcList.bottom + 50);
    CHECK(dialog.Bounds(IDC_DETAILS).top == rcDetails.top + 50);
    CHECK(dialog.Bounds(IDC_DETAILS).right == rcDetails.right + 160);
    dialog.Screenshot(L"corvanel-large");

    // A log that is only chosen changes nothing.
    dialog.Select(IDC_LOG, L"System");
    CHECK(monitor.DetailsOf(0).ends_with(L"Application started."));
    loggerDialog.Close();
    CHECK(monitor.DetailsAt(3).ends_with(L"Application stopped."));

    CProgram remover(StandinPath(L"Nimbrel.exe"));
    remover.Dialog().Press(IDC_REMOVE);
    monitor.DetailsAt(4);
    CHECK(monitor.DetailsOf(1) == L"Type: Error\r\nCategory: (null)\r\nMessage: (null)");

    dialog.Close();
    CHECK(monitor.program.WaitForExit() == 0);
}

SYSTEM_TEST("the monitor changes logs, and recovers from a computer that cannot be reached") {
    RegisterFile(GetSourceKey(L"Disk", L"System"), L"EventMessageFile",
                 WriteMessageModule(L"disk", BuildTable({{1, {L"%1 is full"}}})));
    ReportWarning(L"Disk", 1, {L"C:"});
    ReportWarning(L"Disk", 1, {L"D:"});

    Monitor monitor;
    const CWindow& dialog = monitor.dialog;
    CHECK(monitor.DetailsAt(0) == L"");
    dialog.Select(IDC_LOG, L"System");
    dialog.Press(IDC_MONITOR);
    CHECK(monitor.DetailsAt(2).ends_with(L"D: is full"));

    dialog.Type(IDC_COMPUTER, L"nowhere");
    dialog.Press(IDC_MONITOR);
    CHECK(monitor.program.AnswerBox().strText ==
          L"Error 1722: " + GetSystemErrorText(RPC_S_SERVER_UNAVAILABLE));
    CHECK(monitor.DetailsAt(0) == L"");

    dialog.Type(IDC_COMPUTER, L"");
    dialog.Press(IDC_MONITOR);
    ReportWarning(L"Other", 1);
    ReportWarning(L"Disk", 1, {L"E:"});
    CHECK(monitor.DetailsAt(3).ends_with(L"E: is full"));

    constexpr int RESTARTS = 8;
    int nHandles = CountHandles(monitor.program.Id());
    for (int n = 0; n < RESTARTS; n++)
        dialog.Press(IDC_MONITOR);
    CHECK(CountHandles(monitor.program.Id()) < nHandles + RESTARTS);
}

SYSTEM_TEST("hostile records get their lines, and the records after them still arrive") {
    Bytes wild(4000, 0xFF);
    Bytes stub(8, 0xFF);
    // Taken into the log a day, an hour, a minute and a second after it happened.
    Bytes late(sizeof(EVENTLOGRECORD));
    Poke<DWORD>(late, offsetof(EVENTLOGRECORD, TimeGenerated), 1'000'000'000);
    Poke<DWORD>(late, offsetof(EVENTLOGRECORD, TimeWritten), 1'000'090'061);
    for (std::wstring_view name : {L"Late", L"PC"})
        late.insert(late.end(), reinterpret_cast<const BYTE*>(name.data()),
                    reinterpret_cast<const BYTE*>(name.data() + name.size() + 1));
    Poke<DWORD>(late, offsetof(EVENTLOGRECORD, Length), late.size());
    for (const Bytes& record : {wild, stub, late})
        REQUIRE(AppendToLogStore(OpenLogStore(L"Application"), record) == NO_ERROR);

    Monitor monitor;
    ReportWarning(L"Sound", 1);
    CHECK(monitor.DetailsAt(4).starts_with(L"Type: Warning"));
    CHECK(monitor.dialog.Items(IDC_RECORDS).at(0).size() == 511);
    CHECK(monitor.dialog.Items(IDC_RECORDS).at(2) == L"09/09/01  10:46:40\tLate\t00000000\tPC");
    for (int nLine : {0, 1})
        CHECK(monitor.DetailsOf(nLine) == L"Type: (unknown\r\nCategory: (null)\r\nMessage: (null)");
}

SYSTEM_TEST("while a record's overflow box is open, nothing more is read or rendered") {
    // Each "%5" becomes 1,000 characters, so that a few dozen of them outgrow the details.
    std::wstring strKey = GetSourceKey(L"Flood");
    RegisterFile(strKey, L"EventMessageFile",
                 WriteMessageModule(L"flood", BuildTable({{1, {L"%1", L"All is well."}}})));
    RegisterFile(strKey, L"ParameterMessageFile",
                 WriteMessageModule(L"parameter", BuildTable({{5, {std::wstring(1000, L'p')}}})));
    std::wstring strFlood;
    for (int n = 0; n < 40; n++)
        strFlood += L"%5";
    auto reportFlood = [&] { ReportWarning(L"Flood", 1, {strFlood.c_str()}); };

    Monitor monitor;
    CAnswerWatch watch(monitor.dialog.Handle());
    DWORD dwReported = GetTickCount();
    reportFlood();
    WaitUntil(L"the overflow box opens", [&] { return monitor.program.ShowsBox(); });
    // A record is rendered as soon as it is announced.
    CHECK(GetTickCount() - dwReported < 3000);

    // Announced one by one under the box, each would open another box over it.
    constexpr int FLOODS = 8;
    for (int n = 0; n < FLOODS; n++)
        reportFlood();
    ReportWarning(L"Flood", 2);
    CHECK(!Eventually(
        [&] {
            return monitor.dialog.Send(IDC_RECORDS, LB_GETCOUNT) != 1 || monitor.program.CountBoxes() > 1;
        },
        3000));

    // Answered, the box lets the kept notice read them all and render the newest, which opens no box.
    CHECK(monitor.program.AnswerBox().strText == L"CPrintBuf attempted to go over the maximum size.");
    DWORD dwAnswered = GetTickCount();
    CHECK(monitor.DetailsAt(FLOODS + 2) == L"Type: Warning\r\nCategory: (null)\r\nMessage: All is well.");
    CHECK(GetTickCount() - dwAnswered < 3000);
    CHECK(monitor.dialog.Send(IDC_RECORDS, LB_GETCURSEL) == FLOODS + 1);
    CHECK(!monitor.program.ShowsBox());
    // The box's own loop answers for the dialog while it is open.
    CHECK_PROMPT(watch.Worst());
}

SYSTEM_TEST("records full of parameters, or slow to lay out, hold the monitor for moments only") {
    std::wstring strKey = GetSourceKey(L"Many");
    RegisterFile(strKey, L"EventMessageFile", WriteMessageModule(L"many", BuildTable({{1, {L"%1"}}})));
    RegisterFile(strKey, L"ParameterMessageFile",
                 WriteMessageModule(L"parameter", BuildTable({{5, {L"five"}}})));
    // Each as long as a string can be. The second changes direction at every other character; the last two
    // are as fast to lay out whole as the details field is to show them.
    const std::wstring FIVES = Repeat(L"%5", 15'919);
    const std::wstring TURNS = Repeat(L"\u202Ea\u202C", 10'613);
    const std::wstring WORDS = Repeat(L"lorem ipsum dolor sit amet ", 1180).substr(0, 31'839);
    const std::wstring BOTH = Repeat(L"abc \u05E9\u05DC\u05D5\u05DD ", 3538).substr(0, 31'839);

    Monitor monitor;
    CAnswerWatch watch(monitor.dialog.Handle());
    for (const std::wstring& strInsert : {TURNS, WORDS, BOTH, FIVES})
        ReportWarning(L"Many", 1, {strInsert.c_str()});
    std::wstring strFives = monitor.DetailsAt(4);
    CHECK_PROMPT(watch.Worst());
    const std::wstring HEADER = L"Type: Warning\r\nCategory: (null)\r\nMessage: ";
    auto unbroken = [](std::wstring strDetails) {
        for (size_t n; (n = strDetails.find(BREAK_MARK)) != strDetails.npos;)
            strDetails.erase(n, std::size(BREAK_MARK) - 1);
        return strDetails;
    };
    CHECK(Contains(strFives, BREAK_MARK));
    CHECK((unbroken(strFives) == HEADER + Repeat(L"five", 100) + Repeat(L"%5", 15'819)));
    std::wstring strTurns = monitor.DetailsOf(0);
    CHECK(Contains(strTurns, BREAK_MARK));
    CHECK((unbroken(strTurns) == HEADER + TURNS));
    CHECK((monitor.DetailsOf(1) == HEADER + WORDS));
    CHECK((monitor.DetailsOf(2) == HEADER + BOTH));
    CHECK_PROMPT(watch.Worst());

    // A close waits only for the renders asked for before it.
    monitor.PostSelections({0, 1, 2, 3, 0});
    CHECK_PROMPT(MeasureClose(monitor.dialog, monitor.program));
    CHECK(monitor.program.WaitForExit() == 0);
    CHECK_PROMPT(watch.Worst());
}

SYSTEM_TEST("records whose messages are far longer than the details hold the monitor for moments only") {
    // The first names ten strings as long as a string can be twenty times each: 6.4 million characters. The
    // second names one of them 13,000 times: 414 million.
    std::wstring strMessage;
    for (int n = 1; n <= 10; n++)
        strMessage += L"%" + std::to_wstring(n);
    RegisterFile(
        GetSourceKey(L"Huge"), L"EventMessageFile",
        WriteMessageModule(L"huge", BuildTable({{1, {Repeat(strMessage, 20), Repeat(L"%1", 13'000)}}})));
    Strings strings;
    std::vector<PCWSTR> pointers;
    for (WCHAR ch = L'a'; ch < L'k'; ch++)
        strings.push_back(std::wstring(31'839, ch));
    for (const std::wstring& str : strings)
        pointers.push_back(str.c_str());

    Monitor monitor;
    CAnswerWatch watch(monitor.dialog.Handle());
    ReportWarning(L"Huge", 1, pointers);
    ReportWarning(L"Huge", 2, {pointers[0]});
    const std::wstring HEADER = L"Type: Warning\r\nCategory: (null)\r\nMessage: ";
    const size_t ROOM = MAX_DETAILS_CHARS - HEADER.size() - std::size(DETAILS_CUT_NOTE) + 1;
    CHECK(monitor.DetailsAt(2) == HEADER + (strings[0] + strings[0]).substr(0, ROOM) + DETAILS_CUT_NOTE);
    CHECK(monitor.DetailsOf(0) == HEADER + (strings[0] + strings[1]).substr(0, ROOM) + DETAILS_CUT_NOTE);
    CHECK_PROMPT(watch.Worst());

    monitor.PostSelections({1, 0, 1});
    CHECK_PROMPT(MeasureClose(monitor.dialog, monitor.program));
    CHECK(monitor.program.WaitForExit() == 0);
    CHECK_PROMPT(watch.Worst());
}

namespace {

// From a Tab posted to the focused control until the focus has moved on.
CSpan TimeTab(const CWindow& dialog, CProgramWork& work) {
    HWND hwndFocus = dialog.Focus();
    DWORD dwWork = work.Sample(), dwPosted = GetTickCount();
    PostMessageW(hwndFocus, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(hwndFocus, WM_KEYUP, VK_TAB, 0xC0000001);
    WaitUntil(L"a Tab moves the focus", [&] { return dialog.Focus() != hwndFocus; });
    return {GetTickCount() - dwPosted, work.Sample() - dwWork};
}

}  // namespace

SYSTEM_TEST("records in a burst leave posted input and the close to come first") {
    // Every render of such a record loads the whole list, since the message is in its last module.
    std::wstring strFolder = L"C:\\burst";
    for (auto [pszName, dwID] : {std::pair{L"x.dll", 2u}, {L"y.dll", 1u}})
        Ensure(
            MoveFileW(WriteMessageModule(L"burst", BuildTable({{dwID, {L"Record %1 of the burst"}}})).c_str(),
                      (strFolder + L"\\" + pszName).c_str()),
            L"name a module");
    RegisterFile(GetSourceKey(L"Burst"), L"EventMessageFile", Repeat(L"x;", 85) + L"y");
    constexpr int BURST = 200;
    auto report = [] {
        for (int n = 0; n < BURST; n++)
            ReportWarning(L"Burst", 1, {std::to_wstring(n).c_str()});
    };

    Monitor monitor(strFolder.c_str());
    CAnswerWatch watch(monitor.dialog.Handle());
    CProgramWork work(monitor.program.Id());
    CSpan longestTab;
    auto timeTab = [&] {
        CSpan tab = TimeTab(monitor.dialog, work);
        if (tab.dwWallMs >= longestTab.dwWallMs)
            longestTab = tab;
    };
    CBackground burst(report);
    while (!burst.IsDone())
        timeTab();
    burst.Join();
    // Behind every notice of the burst, where they pile up.
    timeTab();
    CHECK_PROMPT(longestTab);
    CHECK(monitor.DetailsAt(BURST) ==
          L"Type: Warning\r\nCategory: (null)\r\nMessage: Record 199 of the burst");

    CBackground second(report);
    WaitUntil(L"the second burst begins to arrive",
              [&] { return monitor.dialog.Send(IDC_RECORDS, LB_GETCOUNT) > BURST; });
    CHECK_PROMPT(MeasureClose(monitor.dialog, monitor.program));
    CHECK(monitor.program.WaitForExit() == 0);
    CHECK_PROMPT(watch.Worst());
    second.Join();
}

SYSTEM_TEST("a long log opens, is listed again and closes in moments") {
    constexpr int RECORDS = 30'000;
    ReportWarning(L"Long", 1, {L"one of many"});
    Bytes record = ReadApplicationLog().at(0);
    for (PCWSTR pszLog : {L"Application", L"System"})
        REQUIRE(AppendToLogStore(OpenLogStore(pszLog), std::vector<Bytes>(RECORDS, record)) == NO_ERROR);
    // One read takes as many whole records as fit, whatever blocks the log keeps them in, each with its
    // number.
    std::vector<Bytes> records = ReadApplicationLog();
    CHECK(records.size() == 256 * 1024 / record.size());
    CHECK(CByteView(records.back()).Read<DWORD>(offsetof(EVENTLOGRECORD, RecordNumber)) == records.size());

    CProgram program(StandinPath(L"Corvanel.exe"));
    CProgramWork work(program.Id());
    DWORD dwWork = work.Sample(), dwStart = GetTickCount();
    CWindow dialog = program.Dialog(L"Corvanel");
    CHECK_PROMPT(CSpan(GetTickCount() - dwStart, work.Sample() - dwWork));
    auto isListed = [&](int nLines) {
        return dialog.Send(IDC_RECORDS, LB_GETCOUNT) == nLines &&
               dialog.Send(IDC_RECORDS, LB_GETCURSEL) == nLines - 1;
    };
    WaitUntil(L"the application log is listed", [&] { return isListed(RECORDS + 1); });

    CAnswerWatch watch(dialog.Handle());
    dialog.Select(IDC_LOG, L"System");
    dialog.BeginPress(IDC_MONITOR);
    WaitUntil(L"Monitor is pressed", [&] { return dialog.FocusedControl() == IDC_MONITOR; });
    CHECK_PROMPT(TimeTab(dialog, work));
    WaitUntil(L"the system log is listed", [&] { return isListed(RECORDS); });
    CHECK_PROMPT(MeasureClose(dialog, program));
    CHECK_PROMPT(watch.Worst());
}
