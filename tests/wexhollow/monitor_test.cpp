#include "tests/gantrell/counters.h"

namespace {

constexpr WCHAR INSTALL[] = L"Install Performance Counter Data into Registry?";
constexpr WCHAR COLLECT[] = L"Collect Performance Counter Data?";
constexpr WCHAR COUNTING[] =
    L"Click \"Retry\"  to reset the counters.\nClick \"Cancel\" to terminate the application.";
constexpr WCHAR REMOVE[] = L"Remove Performance Counter Data from the Registry?";

class CMonitor : public CProgram {
public:
    CMonitor() : CProgram(StandinPath(L"Wexhollow.exe")) {}

    void Answer(PCWSTR pszQuestion, int nButton) const {
        MessageBoxText box = AnswerBox(nButton);
        CHECK(box.strCaption == L"Wexhollow");
        REQUIRE(box.strText == std::wstring(pszQuestion));
    }

    void WaitForBox() const {
        WaitUntil(L"the monitor's box", [this] { return ShowsBox(); });
    }

    void StartCounting(int nInstall) const {
        Answer(INSTALL, nInstall);
        Answer(COLLECT, IDYES);
        WaitForBox();
    }

    void Finish(int nRemove) const {
        Answer(COUNTING, IDCANCEL);
        Answer(REMOVE, nRemove);
        CHECK(WaitForExit() == 0);
    }
};

void SendMouse(std::initializer_list<DWORD> events) {
    for (DWORD dwFlags : events) {
        INPUT input{INPUT_MOUSE, {.mi = {1, 1, 0, dwFlags, 0, 0}}};
        REQUIRE(SendInput(1, &input, sizeof input) == 1);
    }
}

void SendKey(WORD wKey, std::initializer_list<DWORD> events) {
    for (DWORD dwFlags : events) {
        INPUT input{INPUT_KEYBOARD, {.ki = {wKey, 0, dwFlags, 0, 0}}};
        REQUIRE(SendInput(1, &input, sizeof input) == 1);
    }
}

// A second low-level hook, which sees what the monitor's sees. Under Wine the pointer can stay in the middle
// of the screen, SetCursorPos notwithstanding, and a box that appears under it is reported as a move that
// nobody sent.
class CMouseWatch {
public:
    CMouseWatch()
        : m_thread([this] {
              CAutoClose<HHOOK, UnhookWindowsHookEx> hhook(
                  SetWindowsHookExW(WH_MOUSE_LL, OnMouse, GetModuleHandleW(nullptr), 0));
              MSG msg;
              PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue that takes WM_QUIT
              m_dwThreadId = hhook.IsValid() ? GetCurrentThreadId() : ~0u;
              while (hhook.IsValid() && GetMessageW(&msg, nullptr, 0, 0) > 0)
                  DispatchMessageW(&msg);
          }) {
        WaitUntil(L"the watching hook", [this] { return m_dwThreadId != 0; });
        REQUIRE(m_dwThreadId != ~0u);
    }

    ~CMouseWatch() { PostThreadMessageW(m_dwThreadId, WM_QUIT, 0, 0); }

    static inline volatile LONG s_nSent, s_nMoves, s_nSentMoves;

private:
    static LRESULT CALLBACK OnMouse(int nCode, WPARAM wParam, LPARAM lParam) {
        if (nCode == HC_ACTION) {
            bool fSent = reinterpret_cast<MSLLHOOKSTRUCT*>(lParam)->flags & LLMHF_INJECTED;
            bool fMove = wParam == WM_MOUSEMOVE;
            s_nSent = s_nSent + fSent;
            s_nMoves = s_nMoves + fMove;
            s_nSentMoves = s_nSentMoves + (fSent && fMove);
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    volatile DWORD m_dwThreadId = 0;
    CBackground m_thread;
};

void ClickLeft() {
    SendMouse({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

// Wine puts the objects further on than its header says, and overruns the size that it is given by as much.
Collected CollectThroughSystem() {
    std::vector<BYTE> data(64 * 1024);
    DWORD cb = data.size() / 2;
    REQUIRE(RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"1858", nullptr, nullptr, data.data(), &cb) == NO_ERROR);
    RegCloseKey(HKEY_PERFORMANCE_DATA);

    CByteView view(data);
    size_t nOffset = view.Read<PERF_DATA_BLOCK>()->HeaderLength;
    while (view.Read<PERF_OBJECT_TYPE>(nOffset).value().ObjectNameTitleIndex != CLICKS_INDEX)
        nOffset += sizeof(DWORD);
    Collected collected;
    ParseObject(view.Slice(nOffset, *view.Read<DWORD>(nOffset)).value(), collected);
    return collected;
}

}  // namespace

SYSTEM_TEST("input is counted, read from another process, reset, and the registration removed") {
    SetLastIndices();
    auto perflibBefore = ReadPerflib();
    SetCursorPos(5, 5);  // clear of the boxes
    CMouseWatch watch;
    CMonitor monitor;
    monitor.StartCounting(IDYES);
    CWindow(GetWindowsOf(monitor.Id()).at(0)).Screenshot(L"wexhollow");
    CCounterDll dll;
    dll.Open();

    SendKey('A', {0, 0, KEYEVENTF_KEYUP});
    SendKey(VK_MENU, {0, 0});
    SendKey('A', {0, KEYEVENTF_KEYUP});
    SendKey(VK_MENU, {KEYEVENTF_KEYUP});
    SendMouse({MOUSEEVENTF_MOVE, MOUSEEVENTF_WHEEL, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP});
    for (int n = 0; n < 2; n++)
        SendMouse({MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
    for (int n = 0; n < 3; n++)
        ClickLeft();

    constexpr LONG SENT_MOUSE_EVENTS = 14;
    WaitUntil(L"the watch to see the last button", [] { return CMouseWatch::s_nSent == SENT_MOUSE_EVENTS; });
    CHECK(CMouseWatch::s_nSentMoves == 1);
    auto counts = dll.Collect().counts;
    DWORD nMoves = CMouseWatch::s_nMoves;
    CHECK(counts[L""] == Dwords{8, 8, nMoves, nMoves});
    CHECK(counts[L"_Total"] == Dwords{6, 6});
    CHECK(counts[L"Left"] == Dwords{3, 3});
    CHECK(counts[L"Middle"] == Dwords{1, 1});
    CHECK(counts[L"Right"] == Dwords{2, 2});
    CHECK(CollectThroughSystem().counts[L"Left"] == Dwords{3, 3});

    // The reset waits for a reader that holds the lock.
    g_PerfData.Lock();
    monitor.Answer(COUNTING, IDRETRY);
    Sleep(500);
    CHECK(!monitor.ShowsBox());
    CHECK(dll.Collect().counts[L"Left"] == Dwords{3, 3});
    g_PerfData.Unlock();
    monitor.WaitForBox();
    for (const auto& [strName, values] : dll.Collect().counts)
        CHECK(values == Dwords(values.size()));

    monitor.Finish(IDYES);
    CHECK(dll.Collect().instances.empty());
    CHECK(ReadPerflib() == perflibBefore);
    CHECK(!IsRegistered());
}

SYSTEM_TEST("a second monitor joins the block, and a button without a slot is not counted") {
    SetCursorPos(5, 5);
    CMonitor first;
    first.StartCounting(IDYES);
    CCounterDll dll;
    dll.Open();

    CMonitor second;
    second.StartCounting(IDNO);
    ClickLeft();
    CHECK(dll.Collect().counts[L"Left"] == Dwords{2, 2});
    first.Finish(IDNO);
    second.Finish(IDNO);

    REQUIRE(g_PerfData.OpenSharedData() == ERROR_ALREADY_EXISTS);
    for (LONG lUniqueID : {1, 2, 3})
        g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, nullptr, lUniqueID);
    CMonitor crowded;
    crowded.StartCounting(IDNO);
    ClickLeft();
    CHECK(dll.Collect().counts[L"_Total"] == Dwords{1, 1});
    crowded.Finish(IDNO);
    CHECK(dll.Collect().instances.size() == 3);
}

SYSTEM_TEST("counters that were never installed give one box, and nothing is touched") {
    auto perflibBefore = ReadPerflib();
    CMonitor monitor;
    monitor.StartCounting(IDNO);
    CHECK(Contains(monitor.AnswerBox().strText, L"could not be opened.\nError 2: "));
    CHECK(OpenFileMappingW(FILE_MAP_READ, FALSE, PERF_APP_NAME) == nullptr);
    monitor.Answer(REMOVE, IDNO);
    CHECK(monitor.WaitForExit() == 0);
    CHECK(ReadPerflib() == perflibBefore);
    CHECK(!IsRegistered());
}
