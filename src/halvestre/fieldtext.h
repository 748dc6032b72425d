// What a multi-line edit field costs to lay out a text, so that a long one can go into it a piece at a time
// while its dialog goes on answering, and what no piece can hold.
#pragma once

#include <string_view>

// The most characters the field is given; beyond them its own copy and its line table grow too large.
inline constexpr size_t FIELD_MAX_CHARS = 16 * 1024 * 1024;

// The longest start of the text that the field can show: all of it, or up to the character at which a line
// grows too costly to lay out at once, or FIELD_MAX_CHARS. A line ends at a line feed, and at a carriage
// return that no line feed follows. A pair of surrogates is never split.
size_t ShowableLength(std::wstring_view text);

// How much of the rest of a text to append next to a field that holds cchInField characters: whole lines
// that lay out in about a tenth of a second, and at least one line.
size_t NextPieceLength(std::wstring_view rest, size_t cchInField);
