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

    // Long lines go on in the next, with a surrogate pair kept whole.
    const std::wstring ONE_LINE = std::wstring(1014, L'x') + L"\U0001F600" + std::wstring(1500, L'y');
    CHECK(FormatRecordDetails(L"Application",
                              {.dwEventID = 1, .strSource = L"Source", .inserts = {ONE_LINE}}) ==
          L"Type: (unknown\r\nCategory: (null)\r\nMessage: " + std::wstring(1014, L'x') + L"\r\n\U0001F600" +
              std::wstring(1022, L'y') + L"\r\n" + std::wstring(478, L'y'));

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
        {Repeat(L"%%5 % ", 300), Repeat(L"five % ", 100) + Repeat(L"%%5 % ", 200)},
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
