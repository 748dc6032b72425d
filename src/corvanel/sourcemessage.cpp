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

// The length that an insert prints, from its "!format!" if it has one and its string's length; nothing for a
// format that does not print one wide string at a sane width.
std::optional<size_t> TakeInsertFormat(std::wstring_view& text, size_t cchString) {
    constexpr size_t MAX_WIDTH_DIGITS = 4;
    if (!Skip(text, L"!"))
        return cchString;
    Skip(text, L"-");
    size_t cchWidth = ParseNumber(TakeDigits(text, MAX_WIDTH_DIGITS)).value_or(0);
    if (Skip(text, L"."))
        cchString = std::min<size_t>(cchString, ParseNumber(TakeDigits(text, MAX_WIDTH_DIGITS)).value_or(0));
    if (!Skip(text, L"s!") && !Skip(text, L"ls!") && !Skip(text, L"ws!"))
        return std::nullopt;
    return std::max(cchWidth, cchString);
}

constexpr size_t WHOLE = std::wstring_view::npos;

// How much of a raw message to format: all of it (WHOLE), or as far as makes more than cchMost characters
// for certain, counting what inserts print and no escape. Nothing when FormatMessage cannot fill its inserts
// safely: it is not told how many arguments there are, and takes each for whatever the message says it is: a
// number, a width, even a place to write to.
std::optional<size_t> PlanFormat(std::wstring_view message, const std::vector<size_t>& lengths,
                                 size_t cchMost) {
    constexpr size_t MAX_INSERT_DIGITS = 2;
    std::wstring_view rest = message;
    for (size_t cchLeast = 0;;) {
        cchLeast += Take(rest, rest.find(L'%')).size();
        if (cchLeast > cchMost)
            return message.size() - rest.size();
        if (!Skip(rest, L"%"))
            return WHOLE;

        std::optional<DWORD> nInsert = ParseNumber(TakeDigits(rest, MAX_INSERT_DIGITS));
        if (!nInsert) {
            Take(rest, 1);  // an escape, such as "%%"
        } else if (*nInsert > lengths.size()) {
            return std::nullopt;
        } else if (*nInsert > 0) {  // "%0" ends a line without a line break
            std::optional<size_t> cchInsert = TakeInsertFormat(rest, lengths[*nInsert - 1]);
            if (!cchInsert)
                return std::nullopt;
            cchLeast += *cchInsert;
        }
    }
}

MessageText CallFormatMessage(DWORD dwFlags, LPCVOID pvSource, DWORD dwMessageID, const PCWSTR* pInserts) {
    CAutoLocal<PWSTR> pszText;
    DWORD cch = 0;
    // The system follows the offsets of a damaged table blindly.
    CatchAll([&] {
        cch = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | dwFlags, pvSource, dwMessageID,
                             LANG_USER_DEFAULT, reinterpret_cast<PWSTR>(pszText.Receive()), 0,
                             static_cast<va_list*>(static_cast<void*>(const_cast<PCWSTR*>(pInserts))));
    });
    return cch ? MessageText(pszText) : std::nullopt;
}

// The message made only as far as MAX_MESSAGE_CHARS and a little beyond, when the whole would be longer:
// FormatMessage would build all of it first, or refuse it.
MessageText FormatModuleMessage(HMODULE hModule, DWORD dwMessageID,
                                const std::vector<std::wstring>& strings) {
    MessageText strRaw = CallFormatMessage(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                           hModule, dwMessageID, nullptr);
    if (!strRaw)
        return std::nullopt;
    std::vector<size_t> lengths;
    for (const std::wstring& str : strings)
        lengths.push_back(std::wcslen(str.c_str()));
    std::optional<size_t> cchFormat = PlanFormat(*strRaw, lengths, MAX_MESSAGE_CHARS);
    if (!cchFormat)
        return std::nullopt;

    // FormatMessage only reads the array.
    std::vector<PCWSTR> arguments;
    if (*cchFormat == WHOLE) {
        for (const std::wstring& str : strings)
            arguments.push_back(str.c_str());
        MessageText strText = CallFormatMessage(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                                hModule, dwMessageID, arguments.data());
        if (strText && strText->ends_with(L"\r\n"))
            strText->resize(strText->size() - 2);
        return strText;
    }

    // Beyond its first MAX_MESSAGE_CHARS characters, no string can change what is shown.
    std::vector<std::wstring> shortened;
    for (const std::wstring& str : strings)
        shortened.push_back(str.substr(0, MAX_MESSAGE_CHARS + 1));
    for (const std::wstring& str : shortened)
        arguments.push_back(str.c_str());
    strRaw->resize(*cchFormat);
    MessageText strText = CallFormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                            strRaw->c_str(), 0, arguments.data());
    strText.fCut = strText.has_value();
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
        : m_strModules(QueryModuleList(pszLog, record.strSource.c_str(), pszValue)),
          m_strings(record.inserts) {}

    MessageText Search(DWORD dwMessageID) {
        for (size_t n = 0; HMODULE hModule = GetModule(n); n++) {
            if (MessageText strText = FormatModuleMessage(hModule, dwMessageID, m_strings))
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
    const std::vector<std::wstring>& m_strings;
};

bool HasParameterInserts(std::wstring_view text) {
    auto isInsert = [](WCHAR ch, WCHAR chNext) { return ch == L'%' && DIGITS.find(chNext) != DIGITS.npos; };
    return std::ranges::adjacent_find(text, isInsert) != text.end();
}

// Real messages hold a handful of parameters; a record's own strings may ask for thousands.
constexpr int MAX_PARAMETER_LOOKUPS = 100;

// A message that was cut already is cut again where it reaches MAX_MESSAGE_CHARS; a whole one that outgrows
// the buffer is reported as the buffer reports it.
MessageText ResolveParameters(PCWSTR pszLog, const EventRecord& record, const MessageText& strText) {
    std::optional<CSourceModules> parameterModules;
    try {
        parameterModules.emplace(pszLog, record, L"ParameterMessageFile");
    } catch (...) {
        // No parameter resolves, as though the list had no modules.
    }

    CPrintBuf resolved;
    bool fFull = false;
    auto append = [&](std::wstring_view part) {
        if (strText.fCut && part.size() >= MAX_MESSAGE_CHARS - resolved.GetLength()) {
            part = part.substr(0, MAX_MESSAGE_CHARS - resolved.GetLength());
            fFull = true;
        }
        resolved.Print(L"%.*s", static_cast<int>(part.size()), part.data());
    };
    std::wstring_view text = *strText;
    for (int nLookups = 0; !text.empty() && !fFull;) {
        append(Take(text, text.find(L'%')));
        std::wstring_view signs = Take(text, text.find_first_not_of(L'%'));
        std::wstring_view digits = TakeDigits(text);
        if (digits.empty()) {
            append(signs);
            continue;
        }

        // Past the last lookup, a parameter is written as one that was not found.
        MessageText strParameter;
        std::optional<DWORD> nParameter = ParseNumber(digits);
        if (nParameter && parameterModules && nLookups < MAX_PARAMETER_LOOKUPS) {
            nLookups++;
            strParameter = parameterModules->Search(*nParameter);
        }
        append(strParameter.value_or(std::wstring(L"%").append(digits)));
    }
    MessageText strResolved(resolved.GetText());
    strResolved.fCut = strText.fCut;
    return strResolved;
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
        return ResolveParameters(pszLog, record, strText);
    } catch (...) {
        return std::nullopt;
    }
}
