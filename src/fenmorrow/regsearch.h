// Searches a registry subtree for a text in key names, value names and string data, a line a hit.
// It dispatches the thread's messages after every key and every value, and after every key that it passes
// over for its path's length, which is how Cancel reaches it.
#pragma once

#include "classlib/printbuf.h"
#include "fenmorrow/regwalk.h"

class CRegistrySearch : public CRegWalk {
public:
    // FALSE when the registry cannot be reached, or the search was cancelled or cut short.
    BOOL Search(PCWSTR pszMachine, HKEY hkeyRoot, PCWSTR pszSubkey, PCWSTR pszString, BOOL fKeyNames,
                BOOL fValueNames, BOOL fValueData, BOOL fCaseSensitive);

    void Cancel() { m_fCancel = TRUE; }
    BOOL IsCancelled() const { return m_fCancel; }

    // Whether the search stopped at a hit for which the results had no room.
    BOOL IsCutShort() const { return m_fCutShort; }

    PCWSTR GetResults() const { return m_pb.GetText(); }

    // Hands each waiting message of the thread to the active dialog, or to its window.
    static void PumpMessages();

protected:
    WALK_STEP OnKey(PCWSTR pszPath, int nDepth, BOOL fRecurse) override;
    WALK_STEP OnValue(HKEY hkey, PCWSTR pszValueName, int nDepth) override;
    WALK_STEP OnPathTooLong(PCWSTR pszName, int nDepth) override;

private:
    static constexpr int RESULTS_BYTES = 256 * 1024;

    // Where the search text first shows in a text, or null.
    PCWSTR FindIn(PCWSTR pszText) const { return m_pfnMatch(pszText, m_pszString); }
    bool Matches(PCWSTR pszText) const { return FindIn(pszText); }
    bool MustStop() const { return m_fCancel || m_fCutShort; }
    // Answers the user, and tells the walk whether to go on.
    WALK_STEP Pause();
    void MatchData(HKEY hkey, PCWSTR pszName);
    void MatchLongData(HKEY hkey, PCWSTR pszName, DWORD cb);
    void ShowData(PCWSTR pszName, std::wstring_view text, size_t nMatch, DWORD cbData);
    void ShowKey();

    template <class... Texts>
    void PrintLine(PCWSTR pszFormat, Texts... texts) {
        m_fCutShort = m_fCutShort || !m_pb.TryPrint(pszFormat, texts...);
    }

    PCWSTR m_pszString = nullptr;
    size_t m_cchString = 0;
    BOOL m_fKeyNames = FALSE;
    BOOL m_fValueNames = FALSE;
    BOOL m_fValueData = FALSE;
    BOOL m_fKeyShown = FALSE;  // the current key's path has been printed
    BOOL m_fCancel = FALSE;
    BOOL m_fCutShort = FALSE;
    CPrintBuf m_pb{RESULTS_BYTES};
    PWSTR(WINAPI* m_pfnMatch)(PCWSTR pszText, PCWSTR pszPart) = nullptr;
};
