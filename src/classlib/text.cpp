#include "classlib/text.h"

#include <lmcons.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "classlib/autoclose.h"

namespace {

std::wstring DescribeWhole(DWORD cbWhole) {
    return FormatText(L" (%lu bytes in all)", cbWhole);
}

}  // namespace

std::wstring FormatText(PCWSTR pszFormat, ...) {
    // The oldest C run time cannot measure a text, and answers "no room" and "bad format" alike.
    constexpr size_t MAX_CHARS = 16 * 1024 * 1024;
    for (size_t cchRoom = 256; cchRoom <= MAX_CHARS; cchRoom *= 4) {
        std::wstring str(cchRoom, L'\0');
        va_list args;
        va_start(args, pszFormat);
        int cch = _vsnwprintf(str.data(), cchRoom, pszFormat, args);
        va_end(args);
        if (cch >= 0)
            return str.erase(cch);
    }
    return {};
}

std::wstring GetSystemErrorText(DWORD dwErr, DWORD dwLanguage) {
    // Some texts have inserts, and there are no arguments to fill them with.
    constexpr DWORD FLAGS =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    CAutoLocal<PWSTR> pszText;
    DWORD cch = FormatMessageW(FLAGS, nullptr, dwErr, dwLanguage, reinterpret_cast<PWSTR>(pszText.Receive()),
                               0, nullptr);
    return cch ? std::wstring(pszText, cch) : std::wstring();
}

std::wstring GetModulePath(HMODULE hModule) {
    for (DWORD cchRoom = MAX_PATH;; cchRoom *= 2) {
        std::wstring strPath(cchRoom, L'\0');
        DWORD cch = GetModuleFileNameW(hModule, strPath.data(), cchRoom);
        if (cch < cchRoom)
            return strPath.erase(cch);
    }
}

std::wstring GetThreadUserName() {
    WCHAR szName[UNLEN + 1];
    DWORD cch = std::size(szName);
    return GetUserNameW(szName, &cch) ? szName : L"";
}

std::wstring GetLocalComputerName() {
    WCHAR szName[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD cch = std::size(szName);
    return GetComputerNameW(szName, &cch) ? szName : L"";
}

std::wstring_view CutBetweenCharacters(std::wstring_view text, size_t cchMost) {
    if (text.size() <= cchMost)
        return text;
    return text.substr(0, cchMost - (cchMost > 0 && IS_HIGH_SURROGATE(text[cchMost - 1])));
}

std::wstring ShowCut(std::wstring_view text, DWORD cbWhole) {
    if (text.size() <= MAX_SHOWN_CHARS)
        return std::wstring(text);
    return std::wstring(CutBetweenCharacters(text, MAX_SHOWN_CHARS)) + DescribeCut(cbWhole);
}

std::wstring ShowCutAround(std::wstring_view text, size_t nAt, size_t cchPart, DWORD cbWhole) {
    if (text.size() <= MAX_SHOWN_CHARS)
        return std::wstring(text);
    // The part in the middle, as far as the text reaches on both sides.
    size_t cchBefore = (MAX_SHOWN_CHARS - std::min(cchPart, MAX_SHOWN_CHARS)) / 2;
    size_t nStart = std::min(nAt - std::min(nAt, cchBefore), text.size() - MAX_SHOWN_CHARS);
    size_t nEnd = nStart + MAX_SHOWN_CHARS;
    nStart += nStart > 0 && IS_LOW_SURROGATE(text[nStart]);
    nEnd -= nEnd < text.size() && IS_HIGH_SURROGATE(text[nEnd - 1]);

    std::wstring str = nStart > 0 ? L"..." : L"";
    str += text.substr(nStart, nEnd - nStart);
    return str + (nEnd < text.size() ? L"..." : L"") + DescribeWhole(cbWhole);
}

std::wstring DescribeCut(DWORD cbWhole) {
    return L"..." + DescribeWhole(cbWhole);
}

std::string ToNarrow(std::wstring_view text, UINT nCodePage) {
    std::string str(WideCharToMultiByte(nCodePage, 0, text.data(), text.size(), nullptr, 0, nullptr, nullptr),
                    0);
    WideCharToMultiByte(nCodePage, 0, text.data(), text.size(), str.data(), str.size(), nullptr, nullptr);
    return str;
}

std::wstring ToWide(std::string_view text, UINT nCodePage) {
    std::wstring str(MultiByteToWideChar(nCodePage, 0, text.data(), text.size(), nullptr, 0), 0);
    MultiByteToWideChar(nCodePage, 0, text.data(), text.size(), str.data(), str.size());
    return str;
}
