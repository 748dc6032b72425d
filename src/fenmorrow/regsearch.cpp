#include "fenmorrow/regsearch.h"

#include <shlwapi.h>

namespace {

// Not PathFindFileName: a key's name may hold a slash or a colon, as "text/plain" does.
PCWSTR FindKeyName(PCWSTR pszPath) {
    PCWSTR pszName = pszPath;
    for (PCWSTR pch = pszPath; *pch; pch++) {
        if (pch[0] == L'\\' && pch[1])
            pszName = pch + 1;
    }
    return pszName;
}

bool IsString(DWORD dwType) {
    return dwType == REG_SZ || dwType == REG_EXPAND_SZ;
}

// The type comes first, so that large data of another kind never crosses the network.
std::optional<std::wstring> QueryLongString(HKEY hkey, PCWSTR pszName) {
    RegistryValue value;
    if (RegQueryValueExW(hkey, pszName, nullptr, &value.dwType, nullptr, nullptr) != ERROR_SUCCESS ||
        !IsString(value.dwType) || QueryRegistryValue(hkey, pszName, value) != NO_ERROR)
        return std::nullopt;
    return CByteView(value.data).ReadText();
}

// Most values are short, and then one query gives both type and data.
std::optional<std::wstring> QueryString(HKEY hkey, PCWSTR pszName) {
    BYTE abData[512];
    DWORD dwType, cb = sizeof abData;
    LSTATUS nStatus = RegQueryValueExW(hkey, pszName, nullptr, &dwType, abData, &cb);
    if (nStatus == ERROR_MORE_DATA)
        return QueryLongString(hkey, pszName);
    if (nStatus != ERROR_SUCCESS || !IsString(dwType))
        return std::nullopt;
    return CByteView(abData, cb).ReadText();
}

}  // namespace

BOOL CRegistrySearch::Search(PCWSTR pszMachine, HKEY hkeyRoot, PCWSTR pszSubkey, PCWSTR pszString,
                             BOOL fKeyNames, BOOL fValueNames, BOOL fValueData, BOOL fCaseSensitive) {
    m_pszString = pszString;
    m_fKeyNames = fKeyNames;
    m_fValueNames = fValueNames;
    m_fValueData = fValueData;
    m_pfnMatch = fCaseSensitive ? StrStrW : StrStrIW;
    m_fKeyShown = m_fCancel = m_fCutShort = FALSE;
    m_pb.Clear();

    if (!fKeyNames && !fValueNames && !fValueData) {
        ModuleMessageBox("You must at least select one field to search.");
        return TRUE;
    }
    return Walk(pszMachine, hkeyRoot, pszSubkey, TRUE);
}

CRegWalk::WALK_STEP CRegistrySearch::OnKey(PCWSTR pszPath, int nDepth, BOOL fRecurse) {
    m_fKeyShown = FALSE;
    if (m_fKeyNames && Matches(FindKeyName(pszPath)))
        ShowKey();

    PumpMessages();
    return !MustStop() && (fRecurse || nDepth == 0) ? WALK_VALUES : WALK_STOP;
}

CRegWalk::WALK_STEP CRegistrySearch::OnValue(HKEY hkey, PCWSTR pszValueName, int) {
    if (m_fValueNames && Matches(pszValueName)) {
        ShowKey();
        PrintLine(L"\t%s\r\n", pszValueName);
    }

    if (m_fValueData) {
        std::optional<std::wstring> strData = QueryString(hkey, pszValueName);
        if (strData && Matches(strData->c_str())) {
            ShowKey();
            PrintLine(L"\t%s (%s)\r\n", *pszValueName ? pszValueName : L"(default)", strData->c_str());
        }
    }

    PumpMessages();
    return MustStop() ? WALK_STOP : WALK_CONTINUE;
}

void CRegistrySearch::ShowKey() {
    if (!std::exchange(m_fKeyShown, TRUE))
        PrintLine(L"%s\r\n", GetPath());
}

void CRegistrySearch::PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(GetActiveWindow(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}
