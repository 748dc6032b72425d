// Registering the counters' names, their help texts and the DLL that serves them, and taking them out again.
#include <algorithm>

#include "classlib/registry.h"
#include "classlib/text.h"
#include "gantrell/perfdata.h"
#include "gantrell/perfregkey.h"

namespace {

constexpr WCHAR PERFLIB_KEY[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";
constexpr WCHAR FIRST_COUNTER[] = L"First Counter";
constexpr WCHAR FIRST_HELP[] = L"First Help";
constexpr WCHAR LAST_COUNTER[] = L"Last Counter";
constexpr WCHAR LAST_HELP[] = L"Last Help";

// The steps of a braced list all run, in order.
DWORD FirstError(std::initializer_list<DWORD> results) {
    auto it = std::ranges::find_if(results, [](DWORD dwErr) { return dwErr != NO_ERROR; });
    return it == results.end() ? NO_ERROR : *it;
}

// The system's key, with the highest indices in use on the machine.
struct PerfLib {
    CPerfRegKey key;
    DWORD dwLastCounter = 0;
    DWORD dwLastHelp = 1;

    DWORD Open() {
        if (DWORD dwErr = key.Open(CPerfRegKey::CREATE_OR_OPEN, HKEY_LOCAL_MACHINE, PERFLIB_KEY))
            return dwErr;
        return FirstError({key.GetDWORD(LAST_COUNTER, dwLastCounter), key.GetDWORD(LAST_HELP, dwLastHelp)});
    }

    DWORD SetLastIndices(DWORD dwCounter, DWORD dwHelp) const {
        return FirstError({key.SetDWORD(LAST_COUNTER, dwCounter), key.SetDWORD(LAST_HELP, dwHelp)});
    }
};

// The two keys that a registration changes. The application's is created if need be.
DWORD OpenRegistrationKeys(PerfLib& perfLib, CPerfRegKey& regApp, const std::wstring& strPerformanceKey) {
    if (DWORD dwErr = perfLib.Open())
        return dwErr;
    return regApp.Open(CPerfRegKey::CREATE_OR_OPEN, HKEY_LOCAL_MACHINE, strPerformanceKey);
}

struct Title {
    std::wstring strIndex;
    std::wstring strText;
};
using Titles = std::vector<Title>;

std::wstring FormatIndex(DWORD dwIndex) {
    return FormatText(L"%u", dwIndex);
}

// Only an empty index ends the list: another program's text may be empty.
Titles ParseTitles(CByteView list) {
    auto next = [&list] {
        std::wstring str = list.ReadText();
        list = list.From((str.size() + 1) * sizeof(WCHAR));
        return str;
    };
    Titles titles;
    for (std::wstring strIndex; !(strIndex = next()).empty();)
        titles.push_back({strIndex, next()});
    return titles;
}

// Writes the machine's names or help texts back if the edit says that it has changed them.
template <class Edit>
DWORD EditTitles(HKEY hkeyPerfLib, BOOL fCounter, Edit edit) {
    CPerfRegKey regLanguage;
    std::wstring strLanguage = GetLanguageKeyName(GetSystemDefaultLangID());
    if (DWORD dwErr = regLanguage.Open(CPerfRegKey::CREATE_OR_OPEN, hkeyPerfLib, strLanguage))
        return dwErr;

    // To take an unreadable value for an empty one would erase every other program's titles.
    PCWSTR pszValue = fCounter ? L"Counter" : L"Help";
    RegistryValue value;
    DWORD dwErr = QueryRegistryValue(regLanguage, pszValue, value);
    if (dwErr != NO_ERROR && dwErr != ERROR_FILE_NOT_FOUND)
        return dwErr;

    Titles titles = ParseTitles(value.data);
    if (!edit(titles))
        return NO_ERROR;

    std::wstring strList;
    for (const Title& title : titles)
        strList += JoinMultiString({title.strIndex, title.strText});
    return regLanguage.SetMultiSZ(pszValue, strList);
}

}  // namespace

std::wstring CPerfData::GetPerformanceKeyName() const {
    return FormatText(L"SYSTEM\\CurrentControlSet\\Services\\%s\\Performance", m_pszAppName);
}

DWORD CPerfData::ReadRegistration(const CPerfRegKey& regApp) {
    if (DWORD dwErr = FirstError(
            {regApp.GetDWORD(FIRST_COUNTER, m_dwFirstCounter), regApp.GetDWORD(FIRST_HELP, m_dwFirstHelp),
             regApp.GetDWORD(LAST_COUNTER, m_dwLastCounter), regApp.GetDWORD(LAST_HELP, m_dwLastHelp)}))
        return dwErr;

    auto spansTable = [this](DWORD dwFirst, DWORD dwLast) {
        return dwFirst <= dwLast && (dwLast - dwFirst) / 2 + 1 == static_cast<DWORD>(m_nNumPerfItems);
    };
    bool fMatches = spansTable(m_dwFirstCounter, m_dwLastCounter) && spansTable(m_dwFirstHelp, m_dwLastHelp);
    return fMatches ? NO_ERROR : ERROR_BADKEY;
}

DWORD CPerfData::Install(PCWSTR pszDllPathname) {
    VERIFY(pszDllPathname != NULL);
    PerfLib perfLib;
    CPerfRegKey regApp;
    if (DWORD dwErr = OpenRegistrationKeys(perfLib, regApp, GetPerformanceKeyName()))
        return dwErr;

    m_dwFirstCounter = perfLib.dwLastCounter + 2;
    m_dwFirstHelp = perfLib.dwLastHelp + 2;
    m_dwLastCounter = GetNameIndex(m_nNumPerfItems - 1);
    m_dwLastHelp = GetHelpIndex(m_nNumPerfItems - 1);

    return FirstError({
        AppendRegStrings(perfLib.key, TRUE, m_dwFirstCounter),
        AppendRegStrings(perfLib.key, FALSE, m_dwFirstHelp),
        perfLib.SetLastIndices(m_dwLastCounter, m_dwLastHelp),
        regApp.SetSZ(L"Library", pszDllPathname),
        regApp.SetSZ(L"Open", L"PerfData_Open"),
        regApp.SetSZ(L"Close", L"PerfData_Close"),
        regApp.SetSZ(L"Collect", L"PerfData_Collect"),
        regApp.SetDWORD(FIRST_COUNTER, m_dwFirstCounter),
        regApp.SetDWORD(FIRST_HELP, m_dwFirstHelp),
        regApp.SetDWORD(LAST_COUNTER, m_dwLastCounter),
        regApp.SetDWORD(LAST_HELP, m_dwLastHelp),
    });
}

DWORD CPerfData::Uninstall() {
    PerfLib perfLib;
    CPerfRegKey regApp;
    if (DWORD dwErr = OpenRegistrationKeys(perfLib, regApp, GetPerformanceKeyName()))
        return dwErr;
    if (DWORD dwErr = ReadRegistration(regApp))
        return dwErr;
    if (m_dwLastCounter > perfLib.dwLastCounter || m_dwLastHelp > perfLib.dwLastHelp)
        return ERROR_BADKEY;

    // While titles remain, their indices stay reserved and the registration stays for another attempt.
    if (DWORD dwErr = FirstError({RemoveRegStrings(perfLib.key, TRUE, m_dwFirstCounter, m_dwLastCounter),
                                  RemoveRegStrings(perfLib.key, FALSE, m_dwFirstHelp, m_dwLastHelp)}))
        return dwErr;

    DWORD dwErr = NO_ERROR;
    if (m_dwLastCounter == perfLib.dwLastCounter) {
        DWORD nIndices = 2 * m_nNumPerfItems;
        dwErr = perfLib.SetLastIndices(perfLib.dwLastCounter - nIndices, perfLib.dwLastHelp - nIndices);
    }
    regApp.Close();
    DWORD dwDeleteErr = RegDeleteKeyW(HKEY_LOCAL_MACHINE, GetPerformanceKeyName().c_str());
    return FirstError({dwErr, dwDeleteErr});
}

DWORD CPerfData::AppendRegStrings(HKEY hkeyPerfLib, BOOL fCounter, DWORD dwFirstIndex) const {
    return EditTitles(hkeyPerfLib, fCounter, [&](Titles& titles) {
        for (int pii = 0; pii < m_nNumPerfItems; pii++) {
            const PERFITEM& item = m_pPerfItems[pii];
            titles.push_back({FormatIndex(dwFirstIndex + 2 * pii), fCounter ? item.pszName : item.pszHelp});
        }
        return true;
    });
}

DWORD CPerfData::RemoveRegStrings(HKEY hkeyPerfLib, BOOL fCounter, DWORD dwLow, DWORD dwHigh) {
    return EditTitles(hkeyPerfLib, fCounter, [&](Titles& titles) {
        auto itLow = std::ranges::find(titles, FormatIndex(dwLow), &Title::strIndex);
        auto itHigh = std::ranges::find(itLow, titles.end(), FormatIndex(dwHigh), &Title::strIndex);
        if (itHigh == titles.end())
            return false;
        titles.erase(itLow, itHigh + 1);
        return true;
    });
}
