#include "halvestre/messagetable.h"
#include "tests/halvestre/mutation.h"
#include "tests/halvestre/tables.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"

namespace {

// Two blocks; the entries take 12 bytes each.
const Bytes SOUND = BuildTable({{1, {L"one", L"two"}}, {0xAB, {L"six"}}});
constexpr size_t FIRST_ENTRY = OffsetOfBlock(2), SECOND_ENTRY = FIRST_ENTRY + 12,
                 LAST_ENTRY = FIRST_ENTRY + 24;
const std::wstring ONE = L"00000001   one", TWO = L"00000002   two", SIX = L"000000AB   six";

std::wstring List(const Bytes& table) {
    CPrintBuf listing;
    ListMessageTable(CGuardedBlock(table).View(), listing);
    return listing.GetText();
}

}  // namespace

TEST_CASE("blocks are listed in their stored order, up to the largest id") {
    CHECK(List(BuildTable({{MAXDWORD - 1, {L"%s\r\n", L""}}, {0, {L"zero"}}})) ==
          L"FFFFFFFE   %s\r\nFFFFFFFF   00000000   zero");
}

TEST_CASE("a text is in either encoding, and ends with its entry at the latest") {
    Bytes table = SOUND;
    Poke(table, FIRST_ENTRY + 2, WORD(0));
    std::memcpy(&table[FIRST_ENTRY + 4], "caf\xE9 bar", 8);
    Poke(table, LAST_ENTRY + 10, L'!');
    CHECK(List(table) == L"00000001   caf\u00E9 bar" + TWO + SIX + L"!");
}

TEST_CASE("a malformed table is listed as far as it is sound") {
    const struct {
        const char* pszDamage;
        size_t nOffset;
        DWORD dwValue;
        std::wstring strListing;
    } CASES[] = {
        {"too many blocks", 0, MAXDWORD, ONE + TWO + SIX},
        {"low id above high id", OffsetOfBlock(0), 3, SIX},
        {"too many ids", OffsetOfBlock(1) + 4, MAXDWORD, ONE + TWO + SIX},
        {"entries beyond the end", OffsetOfBlock(0) + 8, MAXDWORD - 1, SIX},
        {"entries in the header", OffsetOfBlock(0) + 8, 0, SIX},
        {"entry of no length", SECOND_ENTRY, 0, ONE + SIX},
        {"entry shorter than its header", SECOND_ENTRY, 3, ONE + SIX},
        {"entry past the end", LAST_ENTRY, 13, ONE + TWO},
    };
    for (const auto& test : CASES) {
        INFO(std::string(test.pszDamage));
        Bytes table = SOUND;
        Poke(table, test.nOffset, test.dwValue);
        CHECK(List(table) == test.strListing);
    }
    CHECK(List({1, 0, 0}) == L"");
}

TEST_CASE("no mutated table is read past its end") {
    std::minstd_rand random(1);
    int nChanged = 0;
    for (int n = 0; n < 3000; n++)
        nChanged += List(Mutate(SOUND, random)) != ONE + TWO + SIX;
    CHECK(nChanged > 2000);
}
