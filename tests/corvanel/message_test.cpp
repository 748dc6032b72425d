#include "corvanel/recordtext.h"
#include "corvanel/sourcemessage.h"
#include "tests/corvanel/sources.h"
#include "tests/support/importhook.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR NONE[] = L"<no text>";
const std::wstring KEY = GetSourceKey(L"Source");

std::wstring Render(DWORD dwEventID, const Strings& inserts = {}, const std::wstring& strSource = L"Source") {
    return FormatEventMessage(L"Application",
                              {.dwEventID = dwEventID, .strSource = strSource, .inserts = inserts})
        .value_or(NONE);
}

constexpr WCHAR HEADER[] = L"Type: (unknown\r\nCategory: (null)\r\nMessage: ";
// The most that a record's string holds.
constexpr size_t LONGEST_STRING = 31'839;

std::wstring Line(std::wstring_view piece, size_t cch = LONGEST_STRING) {
    return Repeat(piece, cch / piece.size() + 1).substr(0, cch);
}

std::wstring Details(DWORD dwEventID, const Strings& inserts) {
    return FormatRecordDetails(L"Application",
                               {.dwEventID = dwEventID, .strSource = L"Source", .inserts = inserts});
}

}  // namespace

SYSTEM_TEST("inserts and parameters are filled in, and a message that misuses them gives no text") {
    const struct {
        std::wstring strMessage;
        Strings inserts;
        std::wstring strText;
    } CASES[] = {
        {L"twice\r\n\r\n", {}, L"twice\r\n"},
        {L"\r\n", {}, L""},
        {L"%2, %1%0 %3", {L"a", L"b"}, L"b, a"},
        {L"[%1!-4s!|%1!3.1ls!]", {L"ab"}, L"[ab  |  a]"},
        {L"%100", Strings(10, L"a"), L"a0"},
        {L"%%1 stays", {}, L"%1 stays"},
        {L"%1", {L"%1 %%1 %%%01."}, L"one one one."},
        {L"%1", {L"5% %% %1 %"}, L"5% %% one %"},
        {L"%1", {L"%%2"}, L"%1 again"},
        {L"%1 %2", {L"%%3", L"b"}, L"<b> b"},
        {L"%1", {L"%%9 %4294967297"}, L"%9 %4294967297"},
        {L"%1", {}, NONE},
        {L"%1 %2", {L"a"}, NONE},
        {L"%%%99", {L"a"}, NONE},
        {L"%1!n!", {L"a"}, NONE},
        {L"%1!*s!", {L"a", L"b"}, NONE},
        {L"%1!I64d!", {L"a"}, NONE},
        {L"%1!s%s%s!", {L"a"}, NONE},
        {L"%1!999999999s!", {L"a"}, NONE},
        {L"%1!s", {L"a"}, NONE},
    };
    Strings messages;
    for (const auto& test : CASES)
        messages.push_back(test.strMessage);
    RegisterFile(KEY, L"EventMessageFile",
                 WriteMessageModule(L"events", BuildTable({{0xC0000000, messages}})));
    RegisterFile(KEY, L"ParameterMessageFile",
                 WriteMessageModule(L"parameters", BuildTable({{1, {L"one\r\n", L"%%1 again", L"<%2>"}}})));

    for (DWORD dwEventID = 0xC0000000; const auto& test : CASES) {
        INFO(test.strMessage);
        CHECK(Render(dwEventID++, test.inserts) == test.strText);
    }
}

SYSTEM_TEST("modules are tried from the left, until one has the text or cannot be loaded") {
    const std::wstring FIRST = WriteMessageModule(L"first", BuildTable({{1, {L"first", L"%1"}}}));
    const std::wstring SECOND = WriteMessageModule(L"second", BuildTable({{1, {L"1", L"2", L"3"}}}));
    Bytes wild = BuildTable({{3, {L"lost"}}});
    Poke<DWORD>(wild, OffsetOfBlock(0) + offsetof(MESSAGE_RESOURCE_BLOCK, OffsetToEntries), 0x60000000);
    SetEnvironmentVariableW(L"MODULE", SECOND.c_str());
    SetEnvironmentVariableW(L"LONG", std::wstring(300, L'x').c_str());

    const struct {
        std::wstring strModules;
        DWORD dwEventID;
        std::wstring strText;
    } CASES[] = {
        {FIRST + L";" + SECOND, 1, L"first"},
        {FIRST + L";" + SECOND, 2, L"2"},
        {FIRST + L";%MODULE%", 3, L"3"},
        {WriteMessageModule(L"wild", wild) + L";" + SECOND, 3, L"3"},
        {FIRST + L";", 3, NONE},
        {L"missing.dll;" + SECOND, 3, NONE},
        {FIRST + L";;" + SECOND, 3, NONE},
        {SECOND + L";%LONG%", 3, NONE},
        {SECOND + std::wstring(259 - SECOND.size(), L';'), 3, L"3"},
        {SECOND + std::wstring(260 - SECOND.size(), L';'), 3, NONE},
    };
    for (const auto& test : CASES) {
        INFO(test.strModules);
        RegisterFile(KEY, L"EventMessageFile", test.strModules);
        CHECK(Render(test.dwEventID) == test.strText);
    }
    CHECK(DeleteFileW(FIRST.c_str()));  // it is no longer loaded

    const std::wstring LONGEST(204, L'n');
    RegisterFile(GetSourceKey(LONGEST), L"EventMessageFile", SECOND);
    CHECK(Render(3, {}, LONGEST) == L"3");
    CHECK(Render(3, {}, LONGEST + L'n') == NONE);
}

SYSTEM_TEST("long details are cut, and parameters that outgrow their buffer are reported") {
    std::wstring strModule =
        WriteMessageModule(L"long", BuildTable({{1, {L"%1", std::wstring(20'000, L'x')}}}));
    for (PCWSTR pszValue : {L"EventMessageFile", L"ParameterMessageFile", L"CategoryMessageFile"})
        RegisterFile(KEY, pszValue, strModule);

    std::wstring strDetails =
        FormatRecordDetails(L"Application", {.dwEventID = 2, .wCategory = 2, .strSource = L"Source"});
    CHECK(strDetails.size() == 32'767);
    CHECK(Contains(strDetails, L"\r\nMessage: xxx"));

    CHECK(strDetails.ends_with(DETAILS_CUT_NOTE));

    std::wstring strReport;
    CBackground user([&] { strReport = AnswerBoxOf(GetCurrentProcessId()).strText; });
    CHECK(Render(1, {L"%2%2"}) == NONE);
    user.Join();
    CHECK(strReport == L"CPrintBuf attempted to go over the maximum size.");
}

SYSTEM_TEST("a record's parameters load each module once, and only the first hundred are looked up") {
    // Twelve modules without the parameter before the one that has it, as long a list as the value holds.
    std::wstring strModules;
    for (WCHAR chFolder = L'a'; chFolder < L'm'; chFolder++)
        strModules += WriteMessageModule({chFolder}, BuildTable({{9, {L"nine"}}})) + L";";
    strModules += WriteMessageModule(L"m", BuildTable({{5, {L"five"}}}));
    RegisterFile(KEY, L"EventMessageFile", WriteMessageModule(L"events", BuildTable({{1, {L"%1"}}})));
    RegisterFile(KEY, L"ParameterMessageFile", strModules);

    // Short enough to resolve whole, and all but the first ask for more than a hundred.
    std::wstring strNumbers;
    for (int n = 10; n < 310; n++)
        strNumbers += L"%" + std::to_wstring(n);
    const struct {
        std::wstring strInsert;
        std::wstring strText;
    } CASES[] = {
        {Repeat(L"%5", 100), Repeat(L"five", 100)},
        {Repeat(L"%5", 300), Repeat(L"five", 100) + Repeat(L"%5", 200)},
        {Repeat(L"%%5 % ", 300), Repeat(L"five % ", 100) + Repeat(L"%5 % ", 200)},
        {Repeat(L"%%7", 300), Repeat(L"%7", 300)},
        {strNumbers, strNumbers},
    };

    struct {
        int nLoads = 0, nFormats = 0;
    } calls;
    CImportHook load(LoadLibraryExW, [&](auto pfn, auto... arguments) {
        calls.nLoads++;
        return pfn(arguments...);
    });
    CImportHook format(FormatMessageW, [&](auto pfn, auto... arguments) {
        calls.nFormats++;
        return pfn(arguments...);
    });
    int nMostFormats = 0;
    for (const auto& test : CASES) {
        INFO(test.strInsert.substr(0, 20));
        calls = {};
        CHECK(Render(1, {test.strInsert}) == test.strText);
        CHECK(calls.nLoads == 14);
        // The first case: a hundred parameters, each found in the last module.
        if (!nMostFormats)
            nMostFormats = calls.nFormats;
        CHECK(calls.nFormats <= nMostFormats);
    }
}

SYSTEM_TEST("details show each line as the record has it, and break one only where it is slow to lay out") {
    RegisterFile(KEY, L"EventMessageFile", WriteMessageModule(L"events", BuildTable({{1, {L"%1"}}})));
    const struct {
        std::wstring strShape, strLine;
        bool fBroken;
    } CASES[] = {
        {L"words", Line(L"lorem ipsum dolor sit amet "), false},
        {L"one script", Line(L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "), false},
        {L"ideographs", Line(L"\u4E00\u4E8C\u4E09"), false},
        {L"pairs", Line(L"\U0001F600"), false},
        {L"numbers among words", Line(L"lorem 123 ipsum 4567 "), false},
        {L"words of both directions", Line(L"abc \u05E9\u05DC\u05D5\u05DD "), false},
        {L"digits", Line(L"0123456789"), true},
        {L"numbers and signs", Line(L"%5"), true},
        {L"joined letters",
         Line(L"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "), true},
        {L"letters of both directions", Line(L"a\u05D0"), true},
        {L"a turn at every other character", Line(L"\u202Ea\u202C"), true},
    };
    for (const auto& test : CASES) {
        INFO(test.strShape);
        std::wstring strDetails = Details(1, {test.strLine});
        if (!test.fBroken) {
            CHECK(strDetails == HEADER + test.strLine);
            continue;
        }
        // "Message: " and the line, in pieces of 1,024 characters.
        const size_t MARK = std::size(BREAK_MARK) - 1;
        size_t cMarks = 0, nPiece = strDetails.find(L"Message: ");
        for (size_t n = 0; (n = strDetails.find(BREAK_MARK, nPiece)) != strDetails.npos; cMarks++) {
            CHECK(n - nPiece == MAX_DETAILS_LINE_CHARS);
            strDetails.erase(n, MARK);
            nPiece = n;
        }
        CHECK(cMarks == 31);
        CHECK(strDetails == HEADER + test.strLine);
    }

    // A pair at a break stays whole, in the next piece.
    std::wstring strLine = Line(L"0", 1014) + L"\U0001F600" + Line(L"1", 5000);
    CHECK(Details(1, {strLine}) == HEADER + Line(L"0", 1014) + BREAK_MARK + L"\U0001F600" + Line(L"1", 1022) +
                                       BREAK_MARK + Line(L"1", 1024) + BREAK_MARK + Line(L"1", 1024) +
                                       BREAK_MARK + Line(L"1", 1024) + BREAK_MARK + Line(L"1", 906));
}

SYSTEM_TEST("a message longer than the details is made only as far as they show, and says that it is cut") {
    // The first would be 19 million characters long, the second 40,028.
    RegisterFile(
        KEY, L"EventMessageFile",
        WriteMessageModule(L"events",
                           BuildTable({{1, {Repeat(L"%1", 600), Repeat(L"[%%%1!-9999s!%n%2!.3s!]", 4)}}})));
    const std::wstring LONGEST = Line(L"lorem ipsum dolor sit amet ");
    const size_t ROOM = MAX_DETAILS_CHARS - std::size(HEADER) - std::size(DETAILS_CUT_NOTE) + 2;

    size_t cchLargest = 0;
    CImportHook format(FormatMessageW, [&](auto pfn, auto... arguments) {
        DWORD cch = pfn(arguments...);
        cchLargest = std::max<size_t>(cchLargest, cch);
        return cch;
    });
    CHECK(Details(1, {LONGEST}) == HEADER + Repeat(LONGEST, 2).substr(0, ROOM) + DETAILS_CUT_NOTE);
    CHECK(cchLargest < 2 * MAX_DETAILS_CHARS);
    // Escapes, widths and precisions: what is made is the beginning of the whole.
    CHECK(Details(2, {L"ab", L"wxyz"}) ==
          HEADER + Repeat(L"[%ab" + std::wstring(9997, L' ') + L"\r\nwxy]", 4).substr(0, ROOM) +
              DETAILS_CUT_NOTE);
    CHECK(cchLargest < 2 * MAX_DETAILS_CHARS);
}
