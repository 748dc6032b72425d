// What no piece of a listing can hold: the field takes a listing a piece at a time (classlib/fieldpieces.h),
// but a line that it lays out all at once may be too costly for any dialog to answer meanwhile.
#pragma once

#include <string_view>

// The most characters the field is given; beyond them its own copy and its line table grow too large.
inline constexpr size_t FIELD_MAX_CHARS = 16 * 1024 * 1024;

// The longest start of the text that the field can show: all of it, or up to the character at which a line
// grows too costly to lay out at once, or FIELD_MAX_CHARS. A pair of surrogates is never split.
size_t ShowableLength(std::wstring_view text);
