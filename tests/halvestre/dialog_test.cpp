#include "halvestre/resource.h"
#include "tests/halvestre/tables.h"
#include "tests/support/answers.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR PROMPT[] = L"Select a file containing a message resource";

struct Lister {
    CProgram program{ProductPath(L"Halvestre.exe")};
    CWindow dialog = program.Dialog(L"Halvestre");

    void Choose(const std::wstring& strPath) const {
        dialog.Press(IDC_BROWSE);
        program.PickFile(PROMPT, strPath);
        dialog.WaitForText(IDC_PATH, strPath);
    }

    std::wstring List(const std::wstring& strPath) const {
        Choose(strPath);
        return dialog.Text(IDC_LISTING);
    }
};

}  // namespace

SYSTEM_TEST("the lister shows a system library's table and the logger's, and grows with its dialog") {
    Lister lister;
    CHECK(Contains(lister.List(L"C:\\windows\\system32\\kernelbase.dll"), L"00000005   Access denied."));
    lister.dialog.Screenshot(L"halvestre");

    RECT rcPath = lister.dialog.Bounds(IDC_PATH), rcListing = lister.dialog.Bounds(IDC_LISTING);
    lister.dialog.GrowBy(100, 60);
    CHECK(lister.dialog.Bounds(IDC_PATH).right == rcPath.right + 100);
    CHECK(lister.dialog.Bounds(IDC_PATH).bottom == rcPath.bottom);
    CHECK(lister.dialog.Bounds(IDC_LISTING).bottom == rcListing.bottom + 60);
    lister.dialog.Screenshot(L"halvestre-large");
    lister.dialog.GrowBy(-200, -120);
    RECT rcShrunk = lister.dialog.Bounds(IDC_LISTING);
    CHECK(EqualRect(&rcShrunk, &rcListing));  // no smaller than at first

    const std::wstring LOGGER = CopyToFolder(ProductPath(L"Nimbrel.exe"), L"C:\\Larkspire");
    const std::wstring MESSAGES = L"00000001   Application execution status\r\n"
                                  L"00000002   Application event\r\n"
                                  L"00000064   Application started.\r\n"
                                  L"00000065   Application stopped.\r\n"
                                  L"00000066   Application generated error code %1: \"%%%1\"\r\n";
    CHECK(lister.List(LOGGER) == MESSAGES);
    CHECK(DeleteFileW(LOGGER.c_str()));  // it is no longer loaded

    lister.dialog.Press(IDC_BROWSE);
    lister.program.Dialog(PROMPT).Close();
    CHECK(lister.dialog.Text(IDC_PATH) == LOGGER);
    CHECK(lister.dialog.Text(IDC_LISTING) == MESSAGES);

    lister.dialog.Close();
    CHECK(lister.program.WaitForExit() == 0);
}

SYSTEM_TEST("the lister survives files that are no module, have no table, or are cut short") {
    Lister lister;
    WriteWholeFile(L"C:\\notes.txt", {"notes", 5});
    CHECK(lister.List(L"C:\\notes.txt") == L"Module could not be loaded.");
    CHECK(lister.List(WriteMessageModule(L"second", BuildTable({{1, {L"one"}}}), 2)) ==
          L"Module doesn't contain a message table resource.");

    // The table's 200 KB are the bulk of the file, and its resource directory still promises all of them.
    std::wstring strPath =
        WriteMessageModule(L"cut", BuildTable({{1, Strings(100, std::wstring(1000, L'x') + L"\r\n")}}));
    Bytes file = ReadWholeFile(strPath);
    WriteWholeFile(strPath, {file.data(), file.size() - 180'000});
    std::wstring strListing = lister.List(strPath);
    CHECK(strListing.starts_with(L"00000001   xxx"));
    CHECK(!Contains(strListing, L"00000064"));
}

SYSTEM_TEST("a listing that outgrows its reservation is reported, and the lister goes on") {
    // Every block points to the one long entry.
    constexpr DWORD BLOCKS = 2500;
    Bytes table(OffsetOfBlock(BLOCKS));
    Poke(table, 0, BLOCKS);
    for (DWORD n = 0; n < BLOCKS; n++)
        Poke(table, OffsetOfBlock(n), MESSAGE_RESOURCE_BLOCK{n, n, OffsetOfBlock(BLOCKS)});
    AppendEntry(table, std::wstring(30'000, L'x') + L"\r\n");

    Lister lister;
    CAnswerWatch watch(lister.dialog.Handle());
    lister.Choose(WriteMessageModule(L"huge", table));
    CHECK(lister.program.AnswerBox().strText == L"CPrintBuf attempted to go over the maximum size.");
    CHECK_PROMPT(watch.Worst());
    std::wstring strListing = lister.dialog.WaitForText(IDC_LISTING, L"00000000   xxx");
    CHECK(strListing.starts_with(L"The listing outgrew its buffer: these are its first "));
    CHECK(Contains(strListing, L" characters.\r\n\r\n00000000   xxx"));
    CHECK(lister.List(WriteMessageModule(L"small", BuildTable({{1, {L"one"}}}))) == L"00000001   one");
}

SYSTEM_TEST("a listing too long for its field is cut, and says so") {
    // A module of 46 KB: every block lists the one run of empty entries, which makes 60 million characters.
    constexpr DWORD BLOCKS = 545, ENTRIES = 10'000;
    Bytes table(OffsetOfBlock(BLOCKS));
    Poke(table, 0, BLOCKS);
    for (DWORD n = 0; n < BLOCKS; n++)
        Poke(table, OffsetOfBlock(n),
             MESSAGE_RESOURCE_BLOCK{n * ENTRIES, n * ENTRIES + ENTRIES - 1, OffsetOfBlock(BLOCKS)});
    for (DWORD n = 0; n < ENTRIES; n++)
        table.insert(table.end(), {4, 0, MESSAGE_RESOURCE_UNICODE, 0});

    Lister lister;
    std::wstring strListing = lister.List(WriteMessageModule(L"shared", table));
    CHECK(strListing.starts_with(
        L"The listing of 59950000 characters is too long to lay out at once: these are "
        L"its first "));
    CHECK(Contains(strListing, L" characters.\r\n\r\n00000000   00000001   00000002   "));
    CHECK(strListing.size() < 66'000);
    CHECK(!lister.program.ShowsBox());
    lister.dialog.Screenshot(L"halvestre-cut");
}

SYSTEM_TEST("a listing is shown whole up to the cut, and cut just above it") {
    // Each line "XXXXXXXX   x\r\n" costs the field 14 characters and a line: 2,837 of them fit.
    Lister lister;
    std::wstring strWhole =
        lister.List(WriteMessageModule(L"below", BuildTable({{0, Strings(2837, L"x\r\n")}})));
    CHECK(strWhole.size() == 2837 * 14);
    CHECK(strWhole.ends_with(L"00000B13   x\r\n00000B14   x\r\n"));
    CHECK(lister.List(WriteMessageModule(L"above", BuildTable({{0, Strings(2838, L"x\r\n")}}))) ==
          L"The listing of 39732 characters is too long to lay out at once: these are its first 39731 "
          L"characters.\r\n\r\n" +
              strWhole + L"00000B15   x\r");
}

SYSTEM_TEST("no listing holds the dialog, whatever the shape of its lines") {
    // Each entry takes at most 32,766 characters; the blocks repeat it. The cost of a field's layout goes by
    // its lines and by how slowly their characters lay out, more than by their number.
    const std::wstring ARABIC = L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ";
    const struct {
        const char* pszShape;
        DWORD dwBlocks;
        Strings texts;
    } SHAPES[] = {
        {"310,000 lines of a lone surrogate", 31, {Repeat(L"\xD800\r\n", 10'000)}},
        {"310,000 lines of U+FFFD", 31, {Repeat(L"\xFFFD\r\n", 10'000)}},
        {"340,000 lines of one x", 34, {Repeat(L"x\r\n", 10'000)}},
        {"80,000 one-line entries", 8, Strings(10'000, L"\r\n")},
        {"one line of a million x", 34, {std::wstring(30'000, L'x')}},
        {"lines of combining marks", 31, {Repeat(L"a\u0301\u0302\u0303\u0304\r\n", 5'000)}},
        {"lines of 40 tabs", 31, {Repeat(std::wstring(40, L'\t') + L"\r\n", 700)}},
        {"lines of 40 Arabic letters", 31, {Repeat(Repeat(ARABIC, 5) + L"\r\n", 700)}},
        {"lines of 1,000 Arabic letters", 31, {Repeat(Repeat(ARABIC, 125) + L"\r\n", 30)}},
        {"one line of 30,000 Arabic letters", 1, {Repeat(ARABIC, 3'750)}},
        // Building a listing goes by its length, which the buffer bounds; the next test builds the longest.
        {"6 million characters", 55, Strings(10'000, L"")},
    };
    Lister lister;
    for (const auto& shape : SHAPES) {
        INFO(std::string(shape.pszShape));
        std::wstring strPath = WriteMessageModule(L"shape", SharedTable(shape.dwBlocks, shape.texts));
        CAnswerWatch watch(lister.dialog.Handle());
        lister.List(strPath);
        CHECK_PROMPT(watch.Worst());
    }
    CHECK_PROMPT(MeasureClose(lister.dialog, lister.program));
    CHECK(lister.program.WaitForExit() == 0);
}
