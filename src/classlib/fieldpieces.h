// A long text goes into a multi-line edit field a piece at a time, so that its dialog answers in between: the
// field lays out each line as it comes, and a text of many short lines in other scripts, all at once, holds
// it for seconds.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

// The length of the start of the text that the field lays out in about a tenth of a second on x64: whole
// lines, and at least one.
size_t NextFieldPiece(std::wstring_view text);

// Puts a piece into the field at cchAt, its end, and leaves the user's view and selection where they were.
void AppendToField(HWND hwndField, size_t cchAt, const std::wstring& strPiece);

// Gives the field the text, a piece at a time, and leaves the user's view and selection where they were.
// Between two pieces it calls goOn, which answers the user and tells whether to go on; false when it stopped.
bool SetFieldText(HWND hwndField, std::wstring_view text, const std::function<bool()>& goOn);
