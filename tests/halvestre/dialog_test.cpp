#include "halvestre/messagetable.h"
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

    // Waits until a listing of this many characters is all in its field, or as much of it as the note above
    // it says; false if that takes longer than given.
    bool AwaitListing(size_t cchListing, DWORD dwMilliseconds) const {
        constexpr std::wstring_view FIRST = L"these are its first ";
        size_t cchField = cchListing;
        std::wstring strStart = dialog.Text(IDC_LISTING).substr(0, 200);
        if (size_t nCount = strStart.find(FIRST);
            strStart.starts_with(L"The listing ") && nCount != strStart.npos)
            cchField = strStart.find(L"\r\n\r\n") + 4 + std::stoul(strStart.substr(nCount + FIRST.size()));
        return Eventually([&] { return size_t(dialog.Send(IDC_LISTING, WM_GETTEXTLENGTH)) >= cchField; },
                          dwMilliseconds);
    }

    std::wstring WaitForListing(size_t cchListing) const {
        if (!AwaitListing(cchListing, 4 * PATIENCE_MS))
            ThrowTestError(L"the listing never went in whole");
        return dialog.Text(IDC_LISTING);
    }
};

std::wstring Listing(const Bytes& table) {
    CPrintBuf listing(128 * 1024 * 1024);
    ListMessageTable(table, listing);
    return listing.GetText();
}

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

    // They make one line, which the field would take seconds to lay out.
    const std::wstring NOTE = L"The listing of 59950000 characters is too long to lay out at once: these are "
                              L"its first 1839087 characters.\r\n\r\n";
    Lister lister;
    lister.Choose(WriteMessageModule(L"shared", table));
    std::wstring strListing = lister.WaitForListing(59'950'000);
    CHECK(strListing.starts_with(NOTE + L"00000000   00000001   00000002   "));
    CHECK(strListing.size() == NOTE.size() + 1'839'087);
    CHECK(!lister.program.ShowsBox());
    lister.dialog.Screenshot(L"halvestre-cut");
}

SYSTEM_TEST("every message table of the system's own modules is listed whole") {
    Lister lister;
    int cModules = 0;
    WIN32_FIND_DATAW found;
    CAutoClose<HANDLE, FindClose, -1> hFind(FindFirstFileW(L"C:\\windows\\system32\\*", &found));
    for (bool fMore = hFind.IsValid(); fMore; fMore = FindNextFileW(hFind, &found)) {
        std::wstring strPath = L"C:\\windows\\system32\\" + std::wstring(found.cFileName);
        CAutoModule hModule(LoadLibraryExW(strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (hModule.IsInvalid() || !FindResourceW(hModule, MAKEINTRESOURCEW(1), RT_MESSAGETABLE))
            continue;
        INFO(ToNarrow(strPath, CP_UTF8));
        CPrintBuf listing(128 * 1024 * 1024);
        REQUIRE(ListModuleMessages(strPath.c_str(), listing));
        CAnswerWatch watch(lister.dialog.Handle());
        lister.Choose(strPath);
        CHECK(lister.WaitForListing(listing.GetLength()) == listing.GetText());
        CHECK_PROMPT(watch.Worst());
        cModules++;
    }
    MESSAGE("modules with a message table: " << cModules);
    CHECK(cModules >= 3);
}

SYSTEM_TEST("100,000 entries are listed whole, and the user reads on where they left it meanwhile") {
    const Strings SENTENCES = {
        L"The operation completed successfully.\r\n",
        L"The system cannot find the file specified, or the path that leads to it does not exist.\r\n",
        L"Access is denied: the account in use holds no right to open this object for the access asked.\r\n",
        L"The printer is out of paper. Add paper, then press the button again to go on printing %1.\r\n",
    };
    Strings texts;
    for (int n = 0; n < 10'000; n++)
        texts.push_back(SENTENCES[n % SENTENCES.size()]);
    Bytes table = SharedTable(10, texts);
    std::wstring strListing = Listing(table);
    REQUIRE(strListing.size() > 8'000'000);

    Lister lister;
    CAnswerWatch watch(lister.dialog.Handle());
    lister.Choose(WriteMessageModule(L"english", table));
    // The user selects a word and scrolls down while the rest goes in.
    lister.dialog.Send(IDC_LISTING, EM_SETSEL, 600, 609);
    lister.dialog.Send(IDC_LISTING, EM_LINESCROLL, 0, 500);
    LRESULT nFirstLine = lister.dialog.Send(IDC_LISTING, EM_GETFIRSTVISIBLELINE);
    CHECK(nFirstLine >= 500);
    CHECK(size_t(lister.dialog.Send(IDC_LISTING, WM_GETTEXTLENGTH)) < strListing.size());
    CHECK(lister.WaitForListing(strListing.size()) == strListing);
    CHECK_PROMPT(watch.Worst());
    CHECK(lister.dialog.Send(IDC_LISTING, EM_GETFIRSTVISIBLELINE) == nFirstLine);
    DWORD dwStart = 0, dwEnd = 0;
    lister.dialog.Send(IDC_LISTING, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                       reinterpret_cast<LPARAM>(&dwEnd));
    CHECK(dwStart == 600);
    CHECK(dwEnd == 609);
    lister.dialog.Screenshot(L"halvestre-english");

    // Choosing again while the listing goes in starts afresh, and closing ends it at once.
    lister.Choose(WriteMessageModule(L"english2", table));
    CHECK(lister.dialog.WaitForText(IDC_LISTING, L"00000000   The operation").starts_with(L"00000000   "));
    CHECK_PROMPT(MeasureClose(lister.dialog, lister.program));
    CHECK(lister.program.WaitForExit() == 0);
}

SYSTEM_TEST("no listing holds the dialog, whatever the shape of its lines") {
    // Each entry takes at most 32,766 characters; the blocks repeat it. The cost of a field's layout goes by
    // its lines and by how slowly their characters lay out, more than by their number.
    const std::wstring ARABIC = L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ";
    // Lines of 80 characters whose direction changes at every letter.
    std::wstring strAlternating, strOverridden, strHebrew, strSurrogates;
    for (WCHAR n = 0; n < 40; n++)
        strAlternating += {L'a', WCHAR(0x0627 + n % 20)};
    for (WCHAR n = 0; n < 20; n++)
        strOverridden += {0x202D, L'a', 0x202C, 0x202E, WCHAR(0x0627 + n), 0x202C};
    for (WCHAR n = 0; n < 27; n++)
        strHebrew += {L'a', WCHAR(0x05D0 + n % 20), WCHAR(L'0' + n % 10)};
    // The dearest seen: 160 characters, overrides around lone surrogates and Hebrew letters in turn.
    for (WCHAR n = 0; n < 26; n++)
        strSurrogates += {0x202D, 0xD800, 0x202C, 0x202E, WCHAR(0x05D0 + n % 20), 0x202C};
    // Blocks of one empty entry each, at ids that are decimal numbers in hexadecimal: one line of numbers
    // without a letter.
    std::vector<MessageBlock> numbers;
    for (DWORD n = 0; n < 20'000; n++)
        numbers.push_back({std::stoul(std::to_string(n), nullptr, 16), {L""}});
    const struct {
        const char* pszShape;
        DWORD dwBlocks;
        Strings texts;
        Bytes table = SharedTable(dwBlocks, texts);
    } SHAPES[] = {
        {"310,000 lines of a lone surrogate", 31, {Repeat(L"\xD800\r\n", 10'000)}},
        {"310,000 lines of U+FFFD", 31, {Repeat(L"\xFFFD\r\n", 10'000)}},
        {"340,000 lines of one x", 34, {Repeat(L"x\r\n", 10'000)}},
        {"80,000 one-line entries", 8, Strings(10'000, L"\r\n")},
        {"one line of a million x", 34, {std::wstring(30'000, L'x')}},
        {"lines of combining marks", 31, {Repeat(L"a\u0301\u0302\u0303\u0304\r\n", 4'600)}},
        {"lines of 40 tabs", 31, {Repeat(std::wstring(40, L'\t') + L"\r\n", 700)}},
        {"lines of 40 Arabic letters", 31, {Repeat(Repeat(ARABIC, 5) + L"\r\n", 700)}},
        {"lines of 1,000 Arabic letters", 31, {Repeat(Repeat(ARABIC, 125) + L"\r\n", 30)}},
        {"one line of 30,000 Arabic letters", 1, {Repeat(ARABIC, 3'750)}},
        {"1,000 lines of Latin and Arabic letters in turn", 4, {Repeat(strAlternating + L"\r\n", 250)}},
        {"1,000 such lines with overrides around each letter", 4, {Repeat(strOverridden + L"\r\n", 250)}},
        {"1,000 lines of Latin and Hebrew letters and digits", 4, {Repeat(strHebrew + L"\r\n", 250)}},
        {"1,000 lines of overridden surrogates and Hebrew letters",
         5,
         {Repeat(strSurrogates + L"\r\n", 200)}},
        // Building a listing goes by its length, which the buffer bounds; the next test builds the longest.
        {"6 million characters", 55, Strings(10'000, L"")},
        {"one line of the ids of 20,000 entries, without a letter", 0, {}, BuildTable(numbers)},
        {"one line of 90,000 percent signs", 3, {std::wstring(30'000, L'%')}},
    };
    Lister lister;
    for (const auto& shape : SHAPES) {
        INFO(std::string(shape.pszShape));
        const Bytes& table = shape.table;
        std::wstring strPath = WriteMessageModule(L"shape", table);
        CAnswerWatch watch(lister.dialog.Handle());
        lister.Choose(strPath);
        // Pieces of a shape cost alike from the first to the last, so a few seconds of them judge it.
        size_t cchListing = Listing(table).size();
        DWORD dwStart = GetTickCount();
        bool fWhole = lister.AwaitListing(cchListing, 3 * MAX_WORK_MS);
        MESSAGE(std::string(shape.pszShape) << std::string(fWhole ? ", whole after " : ", going in after ")
                                            << GetTickCount() - dwStart << " ms");
        CHECK_PROMPT(watch.Worst());
    }

    // 2,000 entries of 30,000 characters of mixed scripts: closing while they go in ends the program at once.
    const std::wstring MIXED =
        L"Latin \u05E2\u05D1\u05E8\u05D9\u05EA \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
        L"\u4E2D\u6587 \u0440\u0443\u0441\u0441\u043A\u0438\u0439 \u0915\u093F ";
    CAnswerWatch watch(lister.dialog.Handle());
    lister.Choose(WriteMessageModule(L"mixed", SharedTable(2000, {Repeat(MIXED + L"\r\n", 833)})));
    WaitUntil(L"the listing goes in",
              [&] { return lister.dialog.Send(IDC_LISTING, WM_GETTEXTLENGTH) > 100'000; });
    CHECK_PROMPT(watch.Worst());
    CHECK_PROMPT(MeasureClose(lister.dialog, lister.program));
    CHECK(lister.program.WaitForExit() == 0);
}
