#include "fenmorrow/regsearch.h"

#include <shlwapi.h>

#include <cwchar>

#include "classlib/growbuf.h"
#include "classlib/text.h"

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

// A slice of a long text that one match takes: short enough for the dialog to go on answering in between.
constexpr size_t SLICE_CHARS = 256 * 1024;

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

    if (m_fValueData)
        MatchData(hkey, pszValueName);

    PumpMessages();
    return MustStop() ? WALK_STOP : WALK_CONTINUE;
}

// Most values are short, and then one query gives both type and data.
void CRegistrySearch::MatchData(HKEY hkey, PCWSTR pszName) {
    BYTE abData[512];
    DWORD dwType, cb = sizeof abData;
    LSTATUS nStatus = RegQueryValueExW(hkey, pszName, nullptr, &dwType, abData, &cb);
    if (nStatus == ERROR_MORE_DATA)
        return MatchLongData(hkey, pszName, cb);
    if (nStatus != ERROR_SUCCESS || !IsString(dwType))
        return;
    std::wstring strText = CByteView(abData, cb).ReadText();
    if (Matches(strText.c_str()))
        ShowData(pszName, strText, cb);
}

// The read of a value is one call that nothing divides; the match goes in slices with the messages dispatched
// between them, so that Stop and closing wait for the read alone.
void CRegistrySearch::MatchLongData(HKEY hkey, PCWSTR pszName, DWORD cb) {
    // The type comes first, so that large data of another kind never crosses the network.
    DWORD dwType;
    if (RegQueryValueExW(hkey, pszName, nullptr, &dwType, nullptr, nullptr) != ERROR_SUCCESS ||
        !IsString(dwType))
        return;
    PumpMessages();
    if (MustStop())
        return;

    // The heap may refuse the block, and the value then goes unsearched like one that cannot be read.
    CGrowBuf<BYTE> buffer;
    buffer.SetSize(cb);
    DWORD* pcb = buffer.SizePtr();
    if (GrowAndRetry([&] { return RegQueryValueExW(hkey, pszName, nullptr, &dwType, buffer, pcb); },
                     buffer) != ERROR_SUCCESS ||
        !IsString(dwType))
        return;

    // The slices overlap by one character less than the search text, so that every match lies whole in one.
    CByteView data(buffer.Data(), *pcb);
    const size_t cchSlice = SLICE_CHARS + std::wcslen(m_pszString) - 1;
    for (size_t nFrom = 0;; nFrom += SLICE_CHARS) {
        CByteView rest = data.From(nFrom * sizeof(WCHAR));
        std::wstring strSlice = rest.Slice(0, cchSlice * sizeof(WCHAR)).value_or(rest).ReadText();
        if (Matches(strSlice.c_str()))
            return ShowData(pszName,
                            data.Slice(0, (MAX_SHOWN_CHARS + 1) * sizeof(WCHAR)).value_or(data).ReadText(),
                            data.Size());
        if (strSlice.size() < cchSlice)  // the text has ended
            return;
        PumpMessages();
        if (MustStop())
            return;
    }
}

void CRegistrySearch::ShowData(PCWSTR pszName, const std::wstring& strText, DWORD cbData) {
    ShowKey();
    PrintLine(L"\t%s (%s)\r\n", *pszName ? pszName : L"(default)", ShowCut(strText, cbData).c_str());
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
