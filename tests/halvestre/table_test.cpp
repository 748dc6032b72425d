#include "halvestre/fieldtext.h"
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

TEST_CASE("the field takes a text whole up to the cut, and no more") {
    // A line of m characters costs the field 1024 m + m * m + 32,768 of 134,217,728.
    const struct {
        const char* pszShape;
        std::wstring strLine;
        size_t cLinesThatFit;
    } CASES[] = {
        {"lines of one character", L"x\r\n", 3743},
        {"lines that a lone line feed ends", L"x\n", 3854},
        {"lines that a lone carriage return ends", L"x\r", 3854},
        {"lines of a thousand characters", std::wstring(1000, L'\xFFFD') + L"\r\n", 65},
        {"one line", L"x", 11084},
    };
    for (const auto& test : CASES) {
        INFO(std::string(test.pszShape));
        std::wstring strBelow = Repeat(test.strLine, test.cLinesThatFit), strAbove = strBelow + test.strLine;
        CHECK(ShowableLength(strBelow) == strBelow.size());
        CHECK(ShowableLength(strAbove) >= strBelow.size());
        CHECK(ShowableLength(strAbove) < strAbove.size());
    }
    // The cut falls between the two halves of a character.
    CHECK(ShowableLength(L"x" + Repeat(L"\xD83D\xDE00", 6000)) == 11083);
}
