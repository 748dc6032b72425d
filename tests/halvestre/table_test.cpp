#include "classlib/fieldpieces.h"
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

TEST_CASE("the field is given a text whole but for a line too costly to lay out at once") {
    // A line is cut where it would take the field half a second: plain characters cost 1/4 us, others
    // 25 us and 2 ns times the square of their count in the line, digits and signs such as % 2 ns for each
    // character back to the line's last Latin letter.
    const std::wstring ARABIC = L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ";
    const struct {
        const char* pszShape;
        std::wstring strText;
        size_t cchShown;
    } CASES[] = {
        {"a million lines of one character", Repeat(L"x\r\n", 1'000'000), 3'000'000},
        {"lines of tabs", Repeat(std::wstring(200, L'\t') + L"\n", 1000), 201'000},
        {"lines of 10,000 Arabic letters", Repeat(Repeat(ARABIC, 1250) + L"\r", 20), 200'020},
        {"a line of 2 million x", std::wstring(2'000'000, L'x'), 2'000'000},
        {"a line of 2 million x and one", std::wstring(2'000'001, L'x'), 2'000'000},
        {"a line of 30,000 Arabic letters", Repeat(ARABIC, 3750), 12'372},
        {"a line of numbers", Repeat(L"00000001   ", 20'000), 26'357},
        {"a line of numbers after words", Repeat(L"word 00000001   ", 20'000), 320'000},
        {"a line of percent signs", std::wstring(40'000, L'%'), 22'499},
        {"more than the field takes", Repeat(L"x\r\n", FIELD_MAX_CHARS / 3 + 1), FIELD_MAX_CHARS},
        // The cut falls between the two halves of a character.
        {"a line of surrogate pairs", L"\u0627" + Repeat(L"\xD83D\xDE00", 20'000), 10'831},
    };
    for (const auto& test : CASES) {
        INFO(std::string(test.pszShape));
        CHECK(ShowableLength(test.strText) == test.cchShown);
    }
}

TEST_CASE("a text goes into the field in pieces of whole lines, the fewer the dearer they are") {
    const std::wstring PLAIN = Repeat(L"The operation completed successfully.\r\n", 100'000),
                       MIXED = Repeat(Repeat(L"a\u0627", 40) + L"\r\n", 10'000);
    size_t cchPlain = NextFieldPiece(PLAIN, 0), cchMixed = NextFieldPiece(MIXED, 0);
    CHECK(PLAIN.substr(0, cchPlain).ends_with(L".\r\n"));
    CHECK(MIXED[cchMixed - 1] == L'\n');
    // Measured: lines whose direction changes at every letter cost the field ten times as much a character.
    CHECK(cchPlain > 10 * cchMixed);
    CHECK(cchMixed > 0);
    // A field that holds much already copies it at every append.
    CHECK(NextFieldPiece(PLAIN, FIELD_MAX_CHARS) < cchPlain / 2);
    // A line costlier than a piece goes in alone, and the end of the text with no line end after it.
    CHECK(NextFieldPiece(std::wstring(1'000'000, L'x') + L"\r\nx", 0) == 1'000'002);
    CHECK(NextFieldPiece(L"x\r\nx", 0) == 4);
    CHECK(NextFieldPiece(L"", 0) == 0);
}
