#include "corvanel/sourcemessage.h"

#include <algorithm>
#include <iterator>

#include "classlib/autoclose.h"
#include "classlib/edge.h"
#include "classlib/printbuf.h"
#include "classlib/text.h"

namespace {

constexpr std::wstring_view DIGITS = L"0123456789";

// Removes the first cch characters from the text, or all that there are, and returns them.
std::wstring_view Take(std::wstring_view& text, size_t cch) {
    std::wstring_view taken = text.substr(0, cch);
    text.remove_prefix(taken.size());
    return taken;
}

std::wstring_view TakeDigits(std::wstring_view& text, size_t cchMax = std::wstring_view::npos) {
    return Take(text, std::min(text.find_first_not_of(DIGITS), cchMax));
}

bool Skip(std::wstring_view& text, std::wstring_view prefix) {
    return text.starts_with(prefix) && !Take(text, prefix.size()).empty();
}

// Nothing for no digits, or for more than 32 bits.
std::optional<DWORD> ParseNumber(std::wstring_view digits) {
    ULONGLONG n = 0;
    for (WCHAR ch : digits) {
        n = n * 10 + (ch - L'0');
        if (n > MAXDWORD)
            return std::nullopt;
    }
    return digits.empty() ? std::nullopt : std::optional<DWORD>(n);
}

// Skips the rest of an insert's "!format!", if that prints one wide string at a sane width.
bool SkipStringFormat(std::wstring_view& text) {
    constexpr size_t MAX_WIDTH_DIGITS = 4;
    Skip(text, L"-");
    TakeDigits(text, MAX_WIDTH_DIGITS);
    if (Skip(text, L"."))
        TakeDigits(text, MAX_WIDTH_DIGITS);
    return Skip(text, L"s!") || Skip(text, L"ls!") || Skip(text, L"ws!");
}

// FormatMessage is not told how many arguments there are, and takes each for whatever the message says it is:
// a number, a width, even a place to write to.
bool CanFillInserts(std::wstring_view message, size_t nStrings) {
    constexpr size_t MAX_INSERT_DIGITS = 2;
    for (;;) {
        Take(message, message.find(L'%'));
        if (!Skip(message, L"%"))
            return true;

        std::optional<DWORD> nInsert = ParseNumber(TakeDigits(message, MAX_INSERT_DIGITS));
        if (!nInsert)
            Take(message, 1);  // an escape, such as "%%"
        else if (*nInsert > nStrings || (Skip(message, L"!") && !SkipStringFormat(message)))
            return false;
    }
}

MessageText CallFormatMessage(HMODULE hModule, DWORD dwMessageID, DWORD dwFlags, void* pvInserts) {
    CAutoLocal<PWSTR> pszText;
    DWORD cch = 0;
    // The system follows the offsets of a damaged table blindly.
    CatchAll([&] {
        cch = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | dwFlags, hModule,
                             dwMessageID, LANG_USER_DEFAULT, reinterpret_cast<PWSTR>(pszText.Receive()), 0,
                             static_cast<va_list*>(pvInserts));
    });
    return cch ? MessageText(pszText) : std::nullopt;
}

MessageText FormatModuleMessage(HMODULE hModule, DWORD dwMessageID,
                                const std::vector<std::wstring>& inserts) {
    MessageText strRaw = CallFormatMessage(hModule, dwMessageID, FORMAT_MESSAGE_IGNORE_INSERTS, nullptr);
    if (!strRaw || !CanFillInserts(*strRaw, inserts.size()))
        return std::nullopt;

    std::vector<PCWSTR> arguments;
    for (const std::wstring& str : inserts)
        arguments.push_back(str.c_str());
    MessageText strText =
        CallFormatMessage(hModule, dwMessageID, FORMAT_MESSAGE_ARGUMENT_ARRAY, arguments.data());
    if (strText && strText->ends_with(L"\r\n"))
        strText->resize(strText->size() - 2);
    return strText;
}

// The value's list of modules, expanded. Empty if it is missing, or if any part of the way to it is too long.
std::wstring QueryModuleList(PCWSTR pszLog, PCWSTR pszSource, PCWSTR pszValue) {
    std::wstring strKey =
        FormatText(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\%s\\%s", pszLog, pszSource);
    CAutoRegKey hkey;
    BYTE abStored[MAX_PATH * sizeof(WCHAR)];
    DWORD cb = sizeof abStored;
    if (strKey.size() >= MAX_PATH ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_QUERY_VALUE, hkey.Receive()) != NO_ERROR ||
        RegQueryValueExW(hkey, pszValue, nullptr, nullptr, abStored, &cb) != NO_ERROR)
        return {};

    // The system cannot expand a text in place.
    std::wstring strStored = CByteView(abStored, cb).ReadText();
    WCHAR szMsgFileMods[MAX_PATH];
    DWORD cch = ExpandEnvironmentStringsW(strStored.c_str(), szMsgFileMods, std::size(szMsgFileMods));
    if (cch == 0)
        AssertFailed(__FILE__, __LINE__,
                     "ExpandEnvironmentStringsW(szMsgFileMods, szMsgFileMods, "
                     "(sizeof(szMsgFileMods) / sizeof(szMsgFileMods[0]))) != 0");
    return cch <= std::size(szMsgFileMods) ? szMsgFileMods : L"";
}

MessageText SearchModules(std::wstring_view modules, DWORD dwMessageID, const EventRecord& record) {
    while (!modules.empty()) {
        std::wstring strModule(Take(modules, modules.find(L';')));
        CAutoModule hModule(LoadLibraryExW(strModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (hModule.IsInvalid())
            break;
        if (MessageText strText = FormatModuleMessage(hModule, dwMessageID, record.inserts))
            return strText;
        Skip(modules, L";");
    }
    return std::nullopt;
}

bool HasParameterInserts(std::wstring_view text) {
    auto isInsert = [](WCHAR ch, WCHAR chNext) { return ch == L'%' && DIGITS.find(chNext) != DIGITS.npos; };
    return std::ranges::adjacent_find(text, isInsert) != text.end();
}

std::wstring ResolveParameters(PCWSTR pszLog, const EventRecord& record, std::wstring_view text) {
    CPrintBuf resolved;
    auto append = [&](std::wstring_view part) {
        resolved.Print(L"%.*s", static_cast<int>(part.size()), part.data());
    };

    while (!text.empty()) {
        append(Take(text, text.find(L'%')));
        std::wstring_view signs = Take(text, text.find_first_not_of(L'%'));
        std::wstring_view digits = TakeDigits(text);
        if (digits.empty()) {
            append(signs);
            continue;
        }

        MessageText strParameter;
        if (std::optional<DWORD> nParameter = ParseNumber(digits))
            strParameter = FormatSourceMessage(pszLog, record, *nParameter, L"ParameterMessageFile");
        append(strParameter.value_or(std::wstring(L"%").append(digits)));
    }
    return resolved.GetText();
}

}  // namespace

MessageText FormatSourceMessage(PCWSTR pszLog, const EventRecord& record, DWORD dwMessageID,
                                PCWSTR pszValue) {
    try {
        return SearchModules(QueryModuleList(pszLog, record.strSource.c_str(), pszValue), dwMessageID,
                             record);
    } catch (...) {
        return std::nullopt;
    }
}

MessageText FormatEventMessage(PCWSTR pszLog, const EventRecord& record) {
    MessageText strText = FormatSourceMessage(pszLog, record, record.dwEventID, L"EventMessageFile");
    if (!strText || record.inserts.empty() || !HasParameterInserts(*strText))
        return strText;
    try {
        return ResolveParameters(pszLog, record, *strText);
    } catch (...) {
        return std::nullopt;
    }
}
