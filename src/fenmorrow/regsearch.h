// Searches a registry subtree for a text in key names, value names and string data, a line a hit.
// It dispatches the thread's messages after every key and every value, which is how Cancel reaches it.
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

protected:
    WALK_STEP OnKey(PCWSTR pszPath, int nDepth, BOOL fRecurse) override;
    WALK_STEP OnValue(HKEY hkey, PCWSTR pszValueName, int nDepth) override;

private:
    static constexpr int RESULTS_BYTES = 256 * 1024;

    static void PumpMessages();

    bool Matches(PCWSTR pszText) const { return m_pfnMatch(pszText, m_pszString); }
    bool MustStop() const { return m_fCancel || m_fCutShort; }
    void MatchData(HKEY hkey, PCWSTR pszName);
    void MatchLongData(HKEY hkey, PCWSTR pszName, DWORD cb);
    void ShowData(PCWSTR pszName, const std::wstring& strText, DWORD cbData);
    void ShowKey();

    template <class... Texts>
    void PrintLine(PCWSTR pszFormat, Texts... texts) {
        m_fCutShort = m_fCutShort || !m_pb.TryPrint(pszFormat, texts...);
    }

    PCWSTR m_pszString = nullptr;
    BOOL m_fKeyNames = FALSE;
    BOOL m_fValueNames = FALSE;
    BOOL m_fValueData = FALSE;
    BOOL m_fKeyShown = FALSE;  // the current key's path has been printed
    BOOL m_fCancel = FALSE;
    BOOL m_fCutShort = FALSE;
    CPrintBuf m_pb{RESULTS_BYTES};
    PWSTR(WINAPI* m_pfnMatch)(PCWSTR pszText, PCWSTR pszPart) = nullptr;
};
