#include "fenmorrow/regsearch.h"

#include <shlwapi.h>

#include <algorithm>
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

// A match compares the search text at every position of a text, for as long as the two agree: at worst (a
// text that agrees with all but the last character) each position costs the length of the search text. So a
// long text is matched in slices of as many positions as this many comparisons allow, and the dialog answers
// in between. StrStrIW took 26 to 42 ns a comparison on x64 under Wine, about a tenth of a second a slice;
// StrStrW a hundredth of that.
constexpr size_t SLICE_COMPARISONS = 3 * 1024 * 1024;

// The positions of one slice. Moving on to a position costs about two comparisons more (70 to 100 ns a
// position where the first character already differs).
size_t SlicePositions(size_t cchString) {
    return std::max<size_t>(SLICE_COMPARISONS / (cchString + 2), 1);
}

}  // namespace

BOOL CRegistrySearch::Search(PCWSTR pszMachine, HKEY hkeyRoot, PCWSTR pszSubkey, PCWSTR pszString,
                             BOOL fKeyNames, BOOL fValueNames, BOOL fValueData, BOOL fCaseSensitive) {
    m_pszString = pszString;
    m_cchString = std::wcslen(pszString);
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

    if (Pause() == WALK_STOP)
        return WALK_STOP;
    return fRecurse || nDepth == 0 ? WALK_VALUES : WALK_STOP;
}

// A key can have any number of subkeys, and passing over each costs a call to the registry as walking it
// does.
CRegWalk::WALK_STEP CRegistrySearch::OnPathTooLong(PCWSTR, int) {
    return Pause();
}

CRegWalk::WALK_STEP CRegistrySearch::OnValue(HKEY hkey, PCWSTR pszValueName, int) {
    if (m_fValueNames && Matches(pszValueName)) {
        ShowKey();
        PrintLine(L"\t%s\r\n", pszValueName);
    }

    if (m_fValueData)
        MatchData(hkey, pszValueName);
    return Pause();
}

CRegWalk::WALK_STEP CRegistrySearch::Pause() {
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
    if (PCWSTR pszMatch = FindIn(strText.c_str()))
        ShowData(pszName, strText, pszMatch - strText.c_str(), cb);
}

// The read of a value is one call that nothing divides; the match goes in slices with the messages dispatched
// between them, so that Stop and closing wait for the read alone.
void CRegistrySearch::MatchLongData(HKEY hkey, PCWSTR pszName, DWORD cb) {
    // The type comes first, so that large data of another kind never crosses the network.
    DWORD dwType;
    if (RegQueryValueExW(hkey, pszName, nullptr, &dwType, nullptr, nullptr) != ERROR_SUCCESS ||
        !IsString(dwType))
        return;
    if (Pause() == WALK_STOP)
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
    const size_t cchStep = SlicePositions(m_cchString), cchSlice = cchStep + m_cchString - 1;
    for (size_t nFrom = 0;; nFrom += cchStep) {
        CByteView rest = data.From(nFrom * sizeof(WCHAR));
        std::wstring strSlice = rest.Slice(0, cchSlice * sizeof(WCHAR)).value_or(rest).ReadText();
        if (PCWSTR pszMatch = FindIn(strSlice.c_str())) {
            // Nothing farther from the match than a line shows can be shown, so only that much is read out.
            size_t nMatch = nFrom + (pszMatch - strSlice.c_str());
            size_t nAround = nMatch - std::min(nMatch, MAX_SHOWN_CHARS);
            CByteView around = data.From(nAround * sizeof(WCHAR));
            return ShowData(pszName,
                            around.Slice(0, (nMatch - nAround + MAX_SHOWN_CHARS + 1) * sizeof(WCHAR))
                                .value_or(around)
                                .ReadText(),
                            nMatch - nAround, data.Size());
        }
        if (strSlice.size() < cchSlice)  // the text has ended
            return;
        if (Pause() == WALK_STOP)
            return;
    }
}

void CRegistrySearch::ShowData(PCWSTR pszName, std::wstring_view text, size_t nMatch, DWORD cbData) {
    ShowKey();
    PrintLine(L"\t%s (%s)\r\n", *pszName ? pszName : L"(default)",
              ShowCutAround(text, nMatch, m_cchString, cbData).c_str());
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
