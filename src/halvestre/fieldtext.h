// How much of a text a multi-line edit field can take at once and still answer its user soon.
#pragma once

#include <string_view>

// In characters of the scripts slowest to lay out. Under it the field lays out any text in well under a
// second.
inline constexpr size_t FIELD_LAYOUT_BUDGET = 128 * 1024;

// The length of the longest start of the text that the field lays out within the budget: all of it, or less.
// A line ends at a line feed, and at a carriage return that no line feed follows. A pair of surrogates is
// never split.
size_t ShowableLength(std::wstring_view text);
