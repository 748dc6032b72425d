#include "fenmorrow/resource.h"
#include "tests/support/answers.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR TREE[] = L"SOFTWARE\\Garden";

struct Searcher {
    CProgram program;
    CWindow dialog = program.Dialog(L"Fenmorrow");

    explicit Searcher(const std::wstring& strPath = ProductPath(L"Fenmorrow.exe")) : program(strPath) {
        dialog.Type(IDC_SUBKEY, TREE);
    }

    void ChooseFields(bool fKeyNames, bool fValueNames, bool fValueData) const {
        dialog.Check(IDC_KEY_NAMES, fKeyNames);
        dialog.Check(IDC_VALUE_NAMES, fValueNames);
        dialog.Check(IDC_VALUE_DATA, fValueData);
    }

    std::wstring Results() const {
        WaitUntil(L"the search has ended", [&] { return dialog.IsVisible(IDC_START); });
        return dialog.Text(IDC_RESULTS);
    }

    std::wstring Find(const std::wstring& strText) const {
        dialog.Type(IDC_STRING, strText);
        dialog.Press(IDC_START);
        return Results();
    }
};

void PlantGarden() {
    CAutoRegKey hkeyGarden = CreateTestKey(HKEY_LOCAL_MACHINE, TREE);
    CAutoRegKey hkeyBeds = CreateTestKey(hkeyGarden, L"Beds");
    SetTestText(hkeyBeds, L"", L"wild rose");
    SetTestText(hkeyBeds, L"List", L"rose\0"s, REG_MULTI_SZ);
    SetTestText(hkeyBeds, L"Raw", L"rose", REG_BINARY);
    SetTestText(hkeyBeds, L"Raw and long", std::wstring(1000, L'x') + L"rose", REG_BINARY);
    SetTestText(hkeyBeds, L"Rosemary", L"%windir%\\Rose", REG_EXPAND_SZ);
    SetTestText(hkeyBeds, L"Tail", L"tulip\0rose"s);
    SetTestValue(hkeyBeds, L"Unended", REG_SZ, {L"roses", 9});
    CreateTestKey(hkeyGarden, L"rose/red\\Thorn");
}

// Two links back to the key itself make more paths than any search will see the end of.
void PlantMaze() {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, TREE);
    const std::wstring TARGET = L"\\Registry\\Machine\\"s + TREE;
    for (PCWSTR pszName : {L"left", L"right"})
        SetTestValue(CreateTestKey(hkey, pszName, REG_OPTION_CREATE_LINK), L"SymbolicLinkValue", REG_LINK,
                     {TARGET.data(), TARGET.size() * sizeof(WCHAR)});
}

}  // namespace

SYSTEM_TEST("the search finds a text in each field, in any case or in one, below the chosen root") {
    PlantGarden();
    const std::wstring BEDS = L"SOFTWARE\\Garden\\Beds\r\n", RED = L"SOFTWARE\\Garden\\rose/red\r\n",
                       DEFAULT = L"\t(default) (wild rose)\r\n", NAME = L"\tRosemary\r\n",
                       DATA = L"\tRosemary (%windir%\\Rose)\r\n", UNENDED = L"\tUnended (rose)\r\n";
    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    CHECK(dialog.Items(IDC_ROOT_KEY) == Strings{L"HKEY_LOCAL_MACHINE", L"HKEY_CURRENT_CONFIG",
                                                L"HKEY_CLASSES_ROOT", L"HKEY_USERS", L"HKEY_CURRENT_USER"});
    CHECK(searcher.Find(L"rose") == BEDS + DEFAULT + NAME + DATA + UNENDED + RED);
    dialog.Screenshot(L"fenmorrow");

    RECT rcStop = dialog.Bounds(IDC_STOP), rcResults = dialog.Bounds(IDC_RESULTS);
    dialog.GrowBy(120, 80);
    CHECK(dialog.Bounds(IDC_STOP).left == rcStop.left + 120);
    CHECK(dialog.Bounds(IDC_RESULTS).bottom == rcResults.bottom + 80);
    dialog.Screenshot(L"fenmorrow-large");

    searcher.ChooseFields(true, false, false);
    CHECK(searcher.Find(L"ROSE") == RED);
    searcher.ChooseFields(false, true, false);
    CHECK(searcher.Find(L"ROSE") == BEDS + NAME);
    searcher.ChooseFields(false, false, true);
    CHECK(searcher.Find(L"ROSE") == BEDS + DEFAULT + DATA + UNENDED);

    searcher.ChooseFields(true, true, true);
    dialog.Check(IDC_CASE_SENSITIVE);
    CHECK(searcher.Find(L"Rose") == BEDS + NAME + DATA);
    CHECK(searcher.Find(L"ROSE") == L"No entries found");

    const std::wstring LONG_TEXT = std::wstring(3000, L'x') + L"Rose";
    SetTestText(CreateTestKey(HKEY_CURRENT_USER, TREE), LONG_TEXT, LONG_TEXT);
    dialog.Select(IDC_ROOT_KEY, L"HKEY_CURRENT_USER");
    CHECK(searcher.Find(L"Rose") == TREE + (L"\r\n\t" + LONG_TEXT) + L"\r\n\t" + LONG_TEXT + L" (..." +
                                        LONG_TEXT.substr(LONG_TEXT.size() - MAX_SHOWN_CHARS) +
                                        L" (6010 bytes in all))\r\n");

    dialog.Close();
    CHECK(searcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("a search without a field, or on a machine out of reach, says so") {
    PlantGarden();
    Searcher searcher(StandinPath(L"Fenmorrow.exe"));
    searcher.dialog.Type(IDC_MACHINE, GetLocalComputerName());
    CHECK(searcher.Find(L"thorn") == L"SOFTWARE\\Garden\\rose/red\\Thorn\r\n");

    searcher.dialog.Type(IDC_MACHINE, L"nowhere");
    searcher.dialog.Press(IDC_START);
    CHECK(searcher.program.AnswerBox().strText == L"Couldn't access the registry");
    CHECK(searcher.Results() == L"No entries found");

    searcher.ChooseFields(false, false, false);
    searcher.dialog.Press(IDC_START);
    CHECK(searcher.program.AnswerBox().strText == L"You must at least select one field to search.");
    CHECK(searcher.Results() == L"No entries found");
}

SYSTEM_TEST("Enter starts no second search while one runs, and Stop ends it") {
    PlantMaze();
    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    dialog.Type(IDC_STRING, L"Garden");
    dialog.PostKey(IDC_STRING, VK_RETURN);
    dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    CHECK(dialog.IsVisible(IDC_STOP));
    CHECK(!dialog.IsVisible(IDC_START));
    CHECK(!dialog.IsEnabled(IDC_SUBKEY));

    // A second start would replace the mark. The tick shows that the key before it has been handled. Enter on
    // "Stop search", which now has the focus, would stop; in the results it gives the default command.
    dialog.Send(IDC_RESULTS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"mark"));
    dialog.PostKey(IDC_RESULTS, VK_RETURN);
    PostMessageW(dialog.Control(IDC_CASE_SENSITIVE), BM_SETCHECK, BST_CHECKED, 0);
    WaitUntil(L"the key has been handled", [&] { return dialog.IsChecked(IDC_CASE_SENSITIVE); });
    CHECK(dialog.Text(IDC_RESULTS) == L"mark");

    dialog.Press(IDC_STOP);
    CHECK(searcher.Results() == L"Scan Canceled");

    dialog.Type(IDC_SUBKEY, L"SOFTWARE\\Missing");
    CHECK(searcher.Find(L"Miss") == L"SOFTWARE\\Missing\r\n");
}

SYSTEM_TEST("a search that fills the results stops, keeps its hits and says so") {
    PlantMaze();
    const std::wstring HIT(4000, L'x');
    SetTestText(CreateTestKey(HKEY_LOCAL_MACHINE, TREE), HIT, L"");
    Searcher searcher;
    std::wstring strResults = searcher.Find(L"xxx");
    CHECK(strResults.starts_with(TREE + (L"\r\n\t" + HIT) + L"\r\n"));
    CHECK(strResults.ends_with(L"\r\nResults cut short: there is no room for more"));
    CHECK(strResults.size() > 128 * 1024 - HIT.size());

    searcher.dialog.Type(IDC_SUBKEY, L"SOFTWARE\\Missing");
    CHECK(searcher.Find(L"xxx") == L"No entries found");
}

SYSTEM_TEST("from the keyboard alone a search starts, is stopped, starts again, and the dialog closes") {
    PlantMaze();
    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    dialog.Type(IDC_STRING, L"Garden");
    auto focusReaches = [&](int nID) { return Eventually([&] { return dialog.FocusedControl() == nID; }); };
    REQUIRE(focusReaches(IDC_MACHINE));
    for (int nID : {IDC_ROOT_KEY, IDC_SUBKEY, IDC_STRING}) {
        dialog.PressKeys({VK_TAB});
        REQUIRE(focusReaches(nID));
    }

    dialog.PressKeys({VK_RETURN});
    dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    REQUIRE(focusReaches(IDC_STOP));
    dialog.PressKeys({VK_SPACE});
    CHECK(searcher.Results() == L"Scan Canceled");
    CHECK(focusReaches(IDC_RESULTS));

    dialog.Type(IDC_SUBKEY, L"SOFTWARE\\Missing");
    dialog.Type(IDC_STRING, L"Miss");
    dialog.PressKeys({VK_SHIFT, VK_TAB});
    REQUIRE(focusReaches(IDC_START));
    dialog.PressKeys({VK_RETURN});
    dialog.WaitForText(IDC_RESULTS, L"SOFTWARE\\Missing");
    CHECK(searcher.Results() == L"SOFTWARE\\Missing\r\n");
    dialog.PressKeys({VK_ESCAPE});
    CHECK(searcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("closing the dialog during a search ends the search and the program") {
    PlantMaze();
    Searcher searcher;
    searcher.dialog.Type(IDC_STRING, L"Garden");
    searcher.dialog.BeginPress(IDC_START);
    searcher.dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    CHECK_PROMPT(MeasureClose(searcher.dialog, searcher.program));
    CHECK(searcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("a search text of 999 characters in a long value holds neither the dialog, Stop nor closing") {
    // A match costs the length of the text at every position of the value: here 150,000 times 999
    // characters, seconds of work at once.
    const std::wstring STRING = std::wstring(998, L'x') + L'y';
    const std::wstring VALUE = std::wstring(150'000, L'x') + L'y' + std::wstring(100, L'x');
    SetTestText(CreateTestKey(HKEY_LOCAL_MACHINE, TREE), L"long", VALUE);
    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    CAnswerWatch watch(dialog.Handle());
    dialog.Type(IDC_STRING, STRING);
    dialog.BeginPress(IDC_START);
    dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    // The line shows the match amid as much of the value as fits, cut on both sides.
    const size_t nShown = 150'000 - 998 - (MAX_SHOWN_CHARS - STRING.size()) / 2;
    CHECK(searcher.Results() == TREE + (L"\r\n\tlong (..." + VALUE.substr(nShown, MAX_SHOWN_CHARS)) +
                                    L"... (300204 bytes in all))\r\n");
    CHECK_PROMPT(watch.Worst());
    dialog.Screenshot(L"fenmorrow-cut");

    // The key's own tick has passed before the Stop and the close are posted, which the value's matching
    // then has to take. The tick does not change the search under way.
    auto startAndPassKey = [&](bool fKeyNames) {
        dialog.BeginPress(IDC_START);
        dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
        PostMessageW(dialog.Control(IDC_KEY_NAMES), BM_SETCHECK, fKeyNames ? BST_CHECKED : BST_UNCHECKED, 0);
        WaitUntil(L"the key has been handled", [&] { return dialog.IsChecked(IDC_KEY_NAMES) == fKeyNames; });
    };
    startAndPassKey(false);
    dialog.BeginPress(IDC_STOP);
    CHECK(searcher.Results() == L"Scan Canceled");
    CHECK_PROMPT(watch.Worst());

    startAndPassKey(true);
    CHECK_PROMPT(MeasureClose(dialog, searcher.program));
    CHECK(searcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("results of many short lines in other scripts hold neither the dialog, Stop nor closing") {
    // Each value shows as 341 lines of one letter, or of letters whose direction changes at each, and 126
    // of them nearly fill the results.
    const struct {
        PCWSTR pszName;
        std::wstring strLine;
        PCWSTR pszString;
    } SHAPES[] = {
        {L"Hebrew", L"\u05D0\r\n", L"\u05D0"},
        {L"Arabic", L"\u0645\r\n", L"\u0645"},
        {L"Mixed", L"a\u05D0\u4E00\u0645\r\n", L"a"},
    };
    for (const auto& shape : SHAPES) {
        const std::wstring DATA = Repeat(shape.strLine, 1023 / shape.strLine.size());
        CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, TREE + (L"\\"s + shape.pszName));
        for (int n = 0; n < 126; n++)
            SetTestText(hkey, FormatText(L"v%03d", n), DATA);
    }

    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    searcher.ChooseFields(false, false, true);
    for (const auto& shape : SHAPES) {
        INFO(ToNarrow(shape.pszName));
        const std::wstring KEY = TREE + (L"\\"s + shape.pszName);
        const std::wstring DATA = Repeat(shape.strLine, 1023 / shape.strLine.size());
        std::wstring strExpected = KEY + L"\r\n";
        for (int n = 0; n < 126; n++)
            strExpected += FormatText(L"\tv%03d (%s)\r\n", n, DATA.c_str());
        dialog.Type(IDC_SUBKEY, KEY);
        CAnswerWatch watch(dialog.Handle());
        CHECK(searcher.Find(shape.pszString) == strExpected);
        CHECK_PROMPT(watch.Worst());
    }
    dialog.Screenshot(L"fenmorrow-scripts");

    // The lines that come after the user has scrolled leave the view where the user has put it.
    auto startAndWaitForLines = [&] {
        // Emptied first, so that the last search's results are not taken for the first lines.
        dialog.Send(IDC_RESULTS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        dialog.BeginPress(IDC_START);
        dialog.WaitForText(IDC_RESULTS, TREE);
    };
    CAnswerWatch watch(dialog.Handle());
    startAndWaitForLines();
    PostMessageW(dialog.Control(IDC_RESULTS), EM_LINESCROLL, 0, 5);
    WaitUntil(L"the view has moved", [&] { return dialog.Send(IDC_RESULTS, EM_GETFIRSTVISIBLELINE) == 5; });
    const LRESULT nLines = dialog.Send(IDC_RESULTS, EM_GETLINECOUNT);
    WaitUntil(L"more lines have come", [&] { return dialog.Send(IDC_RESULTS, EM_GETLINECOUNT) > nLines; });
    CHECK(dialog.Send(IDC_RESULTS, EM_GETFIRSTVISIBLELINE) == 5);
    WaitUntil(L"the search has ended", [&] { return dialog.IsVisible(IDC_START); });

    // Stop and closing come once the first lines show, and are taken before the rest.
    startAndWaitForLines();
    PostMessageW(dialog.Handle(), WM_COMMAND, IDC_STOP, 0);
    CHECK(searcher.Results() == L"Scan Canceled");
    CHECK_PROMPT(watch.Worst());
    startAndWaitForLines();
    CHECK_PROMPT(MeasureClose(dialog, searcher.program));
    CHECK(searcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("a search that ends behind another window leaves the keys working as if it ended in front") {
    PlantMaze();
    Searcher searcher;
    const CWindow& dialog = searcher.dialog;
    dialog.Type(IDC_STRING, L"Garden");
    dialog.BringToFront();
    SendMessageW(dialog.Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog.Control(IDC_STRING)), TRUE);
    dialog.PressKeys({VK_RETURN});
    dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    WaitUntil(L"\"Stop search\" has the focus", [&] { return dialog.FocusedControl() == IDC_STOP; });
    {
        CFrontWindow front;
        PostMessageW(dialog.Handle(), WM_COMMAND, IDC_STOP, 0);
        CHECK(searcher.Results() == L"Scan Canceled");
        CHECK(GetForegroundWindow() == front.Handle());
    }

    // In front, the focus goes on from "Stop search" to the results, where Enter gives the default command.
    dialog.BringToFront();
    Eventually(
        [&] { return dialog.FocusedControl() == IDC_RESULTS; });  // the activation may still be on its way
    CHECK(dialog.FocusedControl() == IDC_RESULTS);
    dialog.PressKeys({VK_TAB});
    CHECK(Eventually([&] { return dialog.FocusedControl() == IDC_MACHINE; }));
    dialog.PressKeys({VK_RETURN});
    dialog.WaitForText(IDC_RESULTS, L"Scanning Registry...");
    dialog.PressKeys({VK_ESCAPE});
    CHECK(searcher.program.WaitForExit() == 0);
}
