// A long text goes into a multi-line edit field a piece at a time, so that its dialog answers in between: the
// field lays out each line as it comes, and a long text all at once, or one of many short lines in other
// scripts, holds it for seconds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the field costs to lay out a line, a character at a time, in 1/512 of a microsecond, as measured on
// x64, each price a little above the dearest shape seen of its kind. Plain Latin text costs a quarter of a
// microsecond a character; any other character up to 25 (a lone surrogate or a letter whose direction differs
// from its neighbours', in short lines); a line 15. A run of letters that join costs with the square of its
// length, so a line pays for the square of its other characters. A digit, and a sign that a number may carry
// such as $ or %, costs 2 ns for every character back to the last Latin letter of its line, which the field
// looks for: a line of numbers without a letter costs with the square of its length too.
class CLineCost {
public:
    static constexpr uint64_t MICROSECOND = 512;

    uint64_t Add(WCHAR ch);  // the character's own cost, which the line's adds up
    uint64_t End();          // the cost of ending the line; the next begins
    uint64_t Cost() const { return m_nCost; }

private:
    uint64_t m_nCost = 0;
    uint64_t m_cOther = 0;
    uint64_t m_cSinceLetter = 0;
};

// A line ends at a line feed, and at a carriage return that no line feed follows.
bool EndsLine(std::wstring_view text, size_t n);

// How much of the rest of a text to append next to a field that holds cchInField characters: whole lines that
// lay out in about a tenth of a second, and at least one line.
size_t NextFieldPiece(std::wstring_view rest, size_t cchInField);

// Puts a piece into the field at cchAt, its end, and leaves the user's view and selection where they were.
void AppendToField(HWND hwndField, size_t cchAt, const std::wstring& strPiece);

// Gives the field the text, a piece at a time, and leaves the user's view and selection where they were.
// Between two pieces it calls goOn, which answers the user and tells whether to go on; false when it stopped.
bool SetFieldText(HWND hwndField, std::wstring_view text, const std::function<bool()>& goOn);
