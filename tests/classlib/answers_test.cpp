#include "tests/support/answers.h"

#include "tests/support/test.h"

namespace {

constexpr UINT UM_WORK = WM_APP, UM_WAIT = WM_APP + 1;

}  // namespace

SYSTEM_TEST("answers are measured by posted input, work by its time and waits by the clock") {
    CProgram program(BuildPath(L"bin\\slowwindow.exe"), FormatText(L"%u", MAX_WAIT_MS + 1000));
    CWindow dialog = program.Dialog(L"Slow window");

    {
        CAnswerWatch watch(dialog.Handle());
        Sleep(500);
        // The span going on is read under the same clock as the last answer, so it never wraps.
        for (int n = 0; n < 2000; n++)
            REQUIRE(watch.LongestSilence() < 1000);
        CHECK_PROMPT(watch.Worst());
    }

    const struct {
        const char* pszWhat;
        UINT uMsg;
        DWORD dwMs;
        bool fPrompt;
    } CASES[] = {
        {"work within the bound", UM_WORK, MAX_WORK_MS / 4, true},
        {"work beyond it", UM_WORK, MAX_WORK_MS + 1000, false},
        {"a wait of seconds", UM_WAIT, MAX_WAIT_MS + 1000, false},
    };
    int nDone = 0;
    for (const auto& c : CASES) {
        INFO(c.pszWhat);
        CAnswerWatch watch(dialog.Handle());
        Ensure(PostMessageW(dialog.Handle(), c.uMsg, c.dwMs, 0), L"post a request");
        // A sent message is answered meanwhile; only the posted ones wait.
        Sleep(300);
        DWORD_PTR nResult;
        CHECK(SendMessageTimeoutW(dialog.Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 200, &nResult));
        const std::wstring strDone = FormatText(L"Slow window %d", ++nDone);
        // Seconds of work, which emulation and a busy machine may stretch tenfold.
        REQUIRE(Eventually([&] { return GetTextOf(dialog.Handle()) == strDone; }, 4 * PATIENCE_MS));
        const CSpan worst = watch.Worst();
        MESSAGE(Describe(worst));
        CHECK(IsPrompt(worst) == c.fPrompt);
        CHECK(watch.LongestSilence() >= c.dwMs);
        if (c.uMsg == UM_WORK)
            CHECK(worst.dwWorkMs >= c.dwMs * 9 / 10);
        else
            CHECK(worst.dwWorkMs < c.dwMs / 4);
    }

    const CSpan close = MeasureClose(dialog, program);
    CAPTURE(Describe(close));
    CHECK(!IsPrompt(close));
    CHECK(close.dwWallMs >= MAX_WAIT_MS + 1000);
    CHECK(program.WaitForExit() == 0);
}
