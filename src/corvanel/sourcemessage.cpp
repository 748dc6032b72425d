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

MessageText FormatModuleMessage(HMODULE hModule, DWORD dwMessageID, const std::vector<PCWSTR>& arguments) {
    MessageText strRaw = CallFormatMessage(hModule, dwMessageID, FORMAT_MESSAGE_IGNORE_INSERTS, nullptr);
    if (!strRaw || !CanFillInserts(*strRaw, arguments.size()))
        return std::nullopt;

    // FormatMessage only reads the array.
    MessageText strText = CallFormatMessage(hModule, dwMessageID, FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                            const_cast<PCWSTR*>(arguments.data()));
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

// The modules that one value of a record's source lists, with the record's strings ready to fill in. Each
// module is loaded when a search first reaches it, and stays loaded for the searches after it.
class CSourceModules {
public:
    CSourceModules(PCWSTR pszLog, const EventRecord& record, PCWSTR pszValue)
        : m_strModules(QueryModuleList(pszLog, record.strSource.c_str(), pszValue)) {
        for (const std::wstring& str : record.inserts)
            m_arguments.push_back(str.c_str());
    }

    MessageText Search(DWORD dwMessageID) {
        for (size_t n = 0; HMODULE hModule = GetModule(n); n++) {
            if (MessageText strText = FormatModuleMessage(hModule, dwMessageID, m_arguments))
                return strText;
        }
        return std::nullopt;
    }

private:
    // Null past the end of the list, and from a module that cannot be loaded on: none after it is tried.
    HMODULE GetModule(size_t n) {
        if (n < m_modules.size())
            return m_modules[n];
        std::wstring_view rest = std::wstring_view(m_strModules).substr(m_cchWalked);
        if (m_fEnded || rest.empty())
            return nullptr;

        std::wstring strModule(Take(rest, rest.find(L';')));
        Skip(rest, L";");
        m_cchWalked = m_strModules.size() - rest.size();
        CAutoModule hModule(LoadLibraryExW(strModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        m_fEnded = hModule.IsInvalid();
        if (m_fEnded)
            return nullptr;
        m_modules.push_back(std::move(hModule));
        return m_modules.back();
    }

    std::wstring m_strModules;
    size_t m_cchWalked = 0;
    bool m_fEnded = false;
    std::vector<CAutoModule> m_modules;
    std::vector<PCWSTR> m_arguments;
};

bool HasParameterInserts(std::wstring_view text) {
    auto isInsert = [](WCHAR ch, WCHAR chNext) { return ch == L'%' && DIGITS.find(chNext) != DIGITS.npos; };
    return std::ranges::adjacent_find(text, isInsert) != text.end();
}

// Real messages hold a handful of parameters; a record's own strings may ask for thousands.
constexpr int MAX_PARAMETER_LOOKUPS = 100;

std::wstring ResolveParameters(PCWSTR pszLog, const EventRecord& record, std::wstring_view text) {
    std::optional<CSourceModules> parameterModules;
    try {
        parameterModules.emplace(pszLog, record, L"ParameterMessageFile");
    } catch (...) {
        // No parameter resolves, as though the list had no modules.
    }

    CPrintBuf resolved;
    auto append = [&](std::wstring_view part) {
        resolved.Print(L"%.*s", static_cast<int>(part.size()), part.data());
    };
    for (int nLookups = 0; !text.empty() && nLookups < MAX_PARAMETER_LOOKUPS;) {
        append(Take(text, text.find(L'%')));
        std::wstring_view signs = Take(text, text.find_first_not_of(L'%'));
        std::wstring_view digits = TakeDigits(text);
        if (digits.empty()) {
            append(signs);
            continue;
        }

        MessageText strParameter;
        std::optional<DWORD> nParameter = ParseNumber(digits);
        if (nParameter && parameterModules) {
            nLookups++;
            strParameter = parameterModules->Search(*nParameter);
        }
        append(strParameter.value_or(std::wstring(L"%").append(digits)));
    }
    append(text);  // as it stands, after the last lookup
    return resolved.GetText();
}

}  // namespace

MessageText FormatSourceMessage(PCWSTR pszLog, const EventRecord& record, DWORD dwMessageID,
                                PCWSTR pszValue) {
    try {
        return CSourceModules(pszLog, record, pszValue).Search(dwMessageID);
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
