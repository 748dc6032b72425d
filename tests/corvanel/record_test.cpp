#include "corvanel/recordtext.h"
#include "tests/corvanel/sources.h"
#include "tests/halvestre/mutation.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"

namespace {

EventRecord Parse(const Bytes& bytes) {
    return ParseRecord(CGuardedBlock(bytes).View());
}

}  // namespace

TEST_CASE("a line has the local time, the source, the whole id and the computer") {
    // The tests' zone is nine hours ahead of UTC.
    EventRecord record{.dwEventID = 0xC000ABCD, .strSource = L"%s", .strComputer = L"PC"};
    CHECK(FormatRecordLine(record) == L"01/01/70  09:00:00\t%s\tC000ABCD\tPC");
    record.dwTimeGenerated = MAXDWORD;
    CHECK(FormatRecordLine(record).starts_with(L"02/07/06  15:28:15\t"));
    record.strSource.assign(5000, L's');
    CHECK(FormatRecordLine(record).size() == 511);
}

TEST_CASE("details name the type, and show texts that cannot be found as (null)") {
    const std::pair<WORD, std::wstring> TYPES[] = {
        {0, L"(unknown"},    {1, L"Error"},         {2, L"Warning"},        {3, L"(unknown"},
        {4, L"Information"}, {8, L"Audit Success"}, {16, L"Audit Failure"},
    };
    for (const auto& [wType, strName] : TYPES)
        CHECK(FormatRecordDetails(L"Application", {.wType = wType, .strSource = L"Nobody"}) ==
              L"Type: " + strName + L"\r\nCategory: (null)\r\nMessage: (null)");
}

SYSTEM_TEST("no damaged or mutated record is read past its end") {
    RegisterFile(GetSourceKey(L"S"), L"EventMessageFile",
                 WriteMessageModule(L"s", BuildTable({{7, {L"%2 %1"}}})));
    ReportWarning(L"S", 7, {L"first", L"second"});
    const Bytes SOUND = ReadApplicationLog().at(0);
    const DWORD STRINGS = CByteView(SOUND).Read<EVENTLOGRECORD>()->StringOffset;
    CHECK(Parse(SOUND).inserts == Strings{L"first", L"second"});
    CHECK(Parse(SOUND).strComputer == GetLocalComputerName());
    CHECK(Parse({SOUND.begin(), SOUND.begin() + STRINGS + 7}).inserts == Strings{L"fir"});

    for (DWORD dwOffset : {DWORD(0), DWORD(SOUND.size()), DWORD(MAXDWORD)}) {
        Bytes bytes = SOUND;
        Poke(bytes, offsetof(EVENTLOGRECORD, StringOffset), dwOffset);
        CHECK(Parse(bytes).inserts.empty());
    }

    std::minstd_rand random(1);
    int nRendered = 0;
    for (int n = 0; n < 1000; n++) {
        EventRecord record = Parse(Mutate(SOUND, random));
        FormatRecordLine(record);
        nRendered += !FormatRecordDetails(L"Application", record).ends_with(L"(null)");
    }
    // The run has reached both the formatter and the refusals.
    CHECK(nRendered > 100);
    CHECK(nRendered < 900);
}
