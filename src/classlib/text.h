// Texts that the system hands out, and formatting, as strings of whatever length they need.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// printf with the platform's conventions: %s takes a wide string, %S a narrow one.
std::wstring FormatText(PCWSTR pszFormat, ...);

// The system's text for an error code, usually with a line break at its end; empty when it has none.
std::wstring GetSystemErrorText(DWORD dwErr, DWORD dwLanguage = 0);

// The full path of a module, by default the program; empty on failure.
std::wstring GetModulePath(HMODULE hModule = nullptr);

// The user that the calling thread runs as; empty on failure.
std::wstring GetThreadUserName();

std::wstring GetLocalComputerName();

// What a line on screen shows of a value's data. Layout costs time for every character that a control holds,
// so a long text is cut between two characters, and says how large the whole is.
inline constexpr size_t MAX_SHOWN_CHARS = 1024;
// The longest start of the text of at most cchMost characters that splits no pair of surrogates.
std::wstring_view CutBetweenCharacters(std::wstring_view text, size_t cchMost);
std::wstring ShowCut(std::wstring_view text, DWORD cbWhole);
// The same for a text of which the cchPart characters at nAt have to show: as much of the text around them
// as fits, with "..." wherever it is cut, before them or after them.
std::wstring ShowCutAround(std::wstring_view text, size_t nAt, size_t cchPart, DWORD cbWhole);
std::wstring DescribeCut(DWORD cbWhole);

std::string ToNarrow(std::wstring_view text, UINT nCodePage = CP_ACP);
std::wstring ToWide(std::string_view text, UINT nCodePage = CP_ACP);
