#include "quillane/resource.h"
#include "tests/support/answers.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR DEFAULT_KEY[] = L"SOFTWARE\\Quillane";

struct Watcher {
    CProgram program{ProductPath(L"Quillane.exe")};
    CWindow dialog = program.Dialog(L"Quillane");

    bool ComesToShow(const std::wstring& strListing) const {
        return Eventually([&] { return dialog.Text(IDC_VALUES) == strListing; });
    }

    bool ClosesCleanly() const {
        dialog.Close();
        return program.WaitForExit() == 0;
    }
};

}  // namespace

SYSTEM_TEST("the watcher creates its key and follows its values") {
    Watcher watcher;
    const CWindow& dialog = watcher.dialog;
    dialog.Press(IDOK);
    CHECK(!dialog.IsEnabled(IDOK));
    CAutoRegKey hkey;
    WaitUntil(L"the key exists", [&] {
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, DEFAULT_KEY, 0, KEY_ALL_ACCESS, hkey.Receive()) == 0;
    });

    SetTestText(hkey, L"Colour", L"sky blue");
    SetRegistryDword(hkey, L"Count", 1);
    SetTestValue(hkey, L"Mask", REG_BINARY, {"\x01\xFF", 2});
    CHECK(watcher.ComesToShow(L"Colour\tsky blue\r\nCount\t0x00000001\r\nMask\t01 FF "));
    dialog.Screenshot(L"quillane");

    RECT rcKey = dialog.Bounds(IDC_KEY), rcValues = dialog.Bounds(IDC_VALUES);
    dialog.GrowBy(100, 60);
    CHECK(dialog.Bounds(IDC_KEY).right == rcKey.right + 100);
    CHECK(dialog.Bounds(IDC_VALUES).bottom == rcValues.bottom + 60);
    dialog.Screenshot(L"quillane-large");

    RegDeleteValueW(hkey, L"Count");
    CHECK(watcher.ComesToShow(L"Colour\tsky blue\r\nMask\t01 FF "));
    CHECK(watcher.ClosesCleanly());
}

SYSTEM_TEST("a change leaves the first visible line and the selection where the user put them") {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Long");
    for (int n = 0; n < 100; n++)
        SetRegistryDword(hkey, FormatText(L"%02d", n).c_str(), n);
    Watcher watcher;
    const CWindow& dialog = watcher.dialog;
    dialog.Type(IDC_KEY, L"SOFTWARE\\Long");
    dialog.Press(IDOK);
    dialog.WaitForText(IDC_VALUES, L"99\t");
    auto firstLine = [&] { return dialog.Send(IDC_VALUES, EM_GETFIRSTVISIBLELINE); };
    auto selection = [&] {
        LRESULT nSelection = dialog.Send(IDC_VALUES, EM_GETSEL);
        return std::vector<int>{LOWORD(nSelection), HIWORD(nSelection)};
    };

    // Lines of 15 characters with their line end: a part of line 45 is selected.
    dialog.Send(IDC_VALUES, EM_LINESCROLL, 0, 40);
    dialog.Send(IDC_VALUES, EM_SETSEL, 45 * 15 + 3, 45 * 15 + 13);
    REQUIRE(firstLine() == 40);
    SetRegistryDword(hkey, L"50", 0xBEEF);
    dialog.WaitForText(IDC_VALUES, L"0x0000beef");
    CHECK(firstLine() == 40);
    CHECK(selection() == std::vector{45 * 15 + 3, 45 * 15 + 13});
    dialog.Screenshot(L"quillane-scrolled");

    // A listing that no longer reaches that far shows its end.
    for (int n = 30; n < 100; n++)
        RegDeleteValueW(hkey, FormatText(L"%02d", n).c_str());
    WaitUntil(L"the listing has shrunk",
              [&] { return dialog.Text(IDC_VALUES).ends_with(L"29\t0x0000001d"); });
    LRESULT nLines = dialog.Send(IDC_VALUES, EM_GETLINECOUNT);
    CHECK(nLines == 30);
    CHECK(firstLine() > 0);
    CHECK(firstLine() < nLines);
    CHECK(selection() == std::vector{30 * 15 - 2, 30 * 15 - 2});
    CHECK(watcher.ClosesCleanly());
}

SYSTEM_TEST("the watcher ends on the last of a burst of changes, and closes during one") {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Busy");
    SetRegistryDword(hkey, L"n", 0);
    Watcher watcher;
    watcher.dialog.Type(IDC_KEY, L"SOFTWARE\\Busy");
    watcher.dialog.Press(IDOK);
    REQUIRE(watcher.ComesToShow(L"n\t0x00000000"));
    for (DWORD n = 1; n <= 0x800; n++)
        SetRegistryDword(hkey, L"n", n);
    CHECK(watcher.ComesToShow(L"n\t0x00000800"));

    CBackground burst([&] {
        for (DWORD n = 0; watcher.program.IsRunning() && n < 10'000'000; n++)
            SetRegistryDword(hkey, L"storm", n);
    });
    watcher.dialog.WaitForText(IDC_VALUES, L"storm");
    CHECK(watcher.ClosesCleanly());
}

SYSTEM_TEST("the watcher closes when it watches nothing, or a key that cannot be had") {
    CHECK(Watcher().ClosesCleanly());

    // A lasting key cannot be created below a volatile one.
    CreateTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fleeting", REG_OPTION_VOLATILE);
    Watcher watcher;
    watcher.dialog.Type(IDC_KEY, L"SOFTWARE\\Fleeting\\Lasting");
    watcher.dialog.Send(IDC_VALUES, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"not listed yet"));
    watcher.dialog.Press(IDOK);
    CHECK(watcher.ComesToShow(L""));
    CHECK(watcher.ClosesCleanly());
}

SYSTEM_TEST("the keyboard works on once Enter has started watching and the button has disabled itself") {
    Watcher watcher;
    const CWindow& dialog = watcher.dialog;
    WaitUntil(L"the button has the focus", [&] { return dialog.FocusedControl() == IDOK; });
    dialog.PressKeys({VK_RETURN});
    WaitUntil(L"watching has begun", [&] { return !dialog.IsEnabled(IDOK); });
    CHECK(dialog.FocusedControl() == IDC_KEY);
    dialog.PressKeys({VK_TAB});
    CHECK(Eventually([&] { return dialog.FocusedControl() == IDC_VALUES; }));
    dialog.PressKeys({VK_ESCAPE});
    CHECK(watcher.program.WaitForExit() == 0);
}

SYSTEM_TEST("any key gives a bounded listing, while the dialog answers, and closing is prompt") {
    // Just beyond what a listing reads.
    const std::vector<BYTE> HUGE_DATA((16 << 20) + 1, 0xAB), LARGE_DATA(10 << 20, 0xCD);
    const std::wstring LONG_TEXT(5 << 20, L'x');
    // Marks and scripts that the values box has to shape, in a text as long as a value shows.
    std::wstring strSlow;
    while (strSlow.size() < MAX_SHOWN_CHARS)
        strSlow += L"a\u0301\u0627\u0644\u0639\u0631\u0628\u064A\u0629\u0915\u094D\u0937\u4E2D\U0001F600\t";
    const struct {
        PCWSTR pszShape;
        PCWSTR pszCutSays;
        std::function<void(HKEY)> plant;
    } SHAPES[] = {
        {L"large", L"CD ... (10485760 bytes in all)",
         [&](HKEY hkey) { SetTestValue(hkey, L"large", REG_BINARY, LARGE_DATA); }},
        {L"long", L"x... (10485762 bytes in all)", [&](HKEY hkey) { SetTestText(hkey, L"long", LONG_TEXT); }},
        {L"many", L"\r\n... (30000 values in all)",
         [&](HKEY hkey) {
             for (int n = 0; n < 30'000; n++)
                 SetRegistryDword(hkey, std::to_wstring(n).c_str(), n);
         }},
        {L"slow", L"\r\n... (200 values in all)",
         [&](HKEY hkey) {
             for (int n = 0; n < 200; n++)
                 SetTestText(hkey, strSlow.substr(0, 200 + n), strSlow);
         }},
        {L"huge", L"\t(16777217 bytes, not read)",
         [&](HKEY hkey) { SetTestValue(hkey, L"huge", REG_BINARY, HUGE_DATA); }},
    };
    constexpr size_t MAX_LISTING_CHARS = 32 * 1024 + 100;
    for (const auto& [pszShape, pszCutSays, plant] : SHAPES) {
        CAPTURE(ToNarrow(pszShape));
        plant(CreateTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shapes\\"s + pszShape));
        Watcher watcher;
        CAnswerWatch watch(watcher.dialog.Handle());
        watcher.dialog.Type(IDC_KEY, L"SOFTWARE\\Shapes\\"s + pszShape);
        watcher.dialog.Press(IDOK);
        // Asked with a timeout, as the box may hold a text too long to lay out in any time.
        HWND hwndValues = watcher.dialog.Control(IDC_VALUES);
        std::wstring strShown(MAX_LISTING_CHARS + 1, L'\0');
        DWORD_PTR cchShown = 0;
        Eventually([&] {
            return SendMessageTimeoutW(hwndValues, WM_GETTEXT, strShown.size(),
                                       reinterpret_cast<LPARAM>(strShown.data()), SMTO_NORMAL, 1000,
                                       &cchShown) &&
                   cchShown > 0;
        });
        CHECK_PROMPT(watch.Worst());
        DWORD_PTR cchWhole = 0;
        SendMessageTimeoutW(hwndValues, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 1000, &cchWhole);
        CHECK(cchWhole <= MAX_LISTING_CHARS);
        CHECK(Contains(strShown, pszCutSays));
        watcher.dialog.Screenshot(L"quillane-"s + pszShape);
        CHECK_PROMPT(MeasureClose(watcher.dialog, watcher.program));
        CHECK(watcher.program.WaitForExit() == 0);
    }
}
