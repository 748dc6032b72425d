#include "fenmorrow/regwalk.h"

#include <iterator>

#include "classlib/common.h"

namespace {

void CloseKey(HKEY hkey) {
    VERIFY(RegCloseKey(hkey) == 0L);
}

}  // namespace

BOOL CRegWalk::Walk(PCWSTR pszMachine, HKEY hkeyRoot, PCWSTR pszSubkey, BOOL fRecurse) {
    m_hkeyRoot = nullptr;
    m_fRecurse = fRecurse;
    m_nDepth = -1;
    m_szPath[0] = L'\0';

    if (RegConnectRegistryW(pszMachine, hkeyRoot, &m_hkeyRoot) != ERROR_SUCCESS)
        return FALSE;
    CAutoRegKey hkeyConnection(m_hkeyRoot);
    return WalkSubkey(pszSubkey) != WALK_STOP;
}

CRegWalk::WALK_STEP CRegWalk::OnKey(PCWSTR, int, BOOL fRecurse) {
    return fRecurse ? WALK_VALUES : WALK_CONTINUE;
}

CRegWalk::WALK_STEP CRegWalk::OnValue(HKEY, PCWSTR, int) {
    return WALK_CONTINUE;
}

CRegWalk::WALK_STEP CRegWalk::OnPathTooLong(PCWSTR, int) {
    return WALK_CONTINUE;
}

// Lengthens the path by a name for as long as that key's walk takes.
CRegWalk::WALK_STEP CRegWalk::WalkSubkey(PCWSTR pszName) {
    size_t cchParent = wcslen(m_szPath);
    PCWSTR pszSeparator = cchParent ? L"\\" : L"";
    if (cchParent + wcslen(pszSeparator) + wcslen(pszName) >= std::size(m_szPath))
        return OnPathTooLong(pszName, m_nDepth + 1) == WALK_STOP ? WALK_STOP : WALK_CONTINUE;

    wcscat(m_szPath, pszSeparator);
    wcscat(m_szPath, pszName);
    WALK_STEP step = WalkKey();
    m_szPath[cchParent] = L'\0';
    return step;
}

CRegWalk::WALK_STEP CRegWalk::WalkKey() {
    m_nDepth++;
    WALK_STEP step = OnKey(m_szPath, m_nDepth, m_fRecurse);
    if (step == WALK_VALUES)
        step = WalkValues();
    if (step != WALK_STOP)
        step = WalkSubkeys();
    m_nDepth--;
    return step;
}

CRegWalk::WALK_STEP CRegWalk::WalkValues() {
    CAutoRegKey hkey = OpenCurrentKey(KEY_QUERY_VALUE);
    if (hkey.IsInvalid())
        return WALK_CONTINUE;

    WALK_STEP step = WALK_CONTINUE;
    for (DWORD nIndex = 0; step != WALK_STOP; nIndex++) {
        DWORD cch = std::size(m_szValueName);
        if (RegEnumValueW(hkey, nIndex, m_szValueName, &cch, nullptr, nullptr, nullptr, nullptr))
            break;
        step = OnValue(hkey, m_szValueName, m_nDepth);
    }
    CloseKey(hkey.Detach());
    return step;
}

CRegWalk::WALK_STEP CRegWalk::WalkSubkeys() {
    CAutoRegKey hkey = OpenCurrentKey(KEY_ENUMERATE_SUB_KEYS);
    if (hkey.IsInvalid())
        return WALK_CONTINUE;

    WALK_STEP step = WALK_CONTINUE;
    for (DWORD nIndex = 0; step != WALK_STOP; nIndex++) {
        WCHAR szName[MAX_KEY_NAME_CHARS + 1];
        DWORD cch = std::size(szName);
        if (RegEnumKeyExW(hkey, nIndex, szName, &cch, nullptr, nullptr, nullptr, nullptr))
            break;
        step = WalkSubkey(szName);
    }
    CloseKey(hkey.Detach());
    return step;
}

CAutoRegKey CRegWalk::OpenCurrentKey(REGSAM samDesired) const {
    HKEY hkey;
    bool fOk = RegOpenKeyExW(m_hkeyRoot, m_szPath, 0, samDesired, &hkey) == ERROR_SUCCESS;
    return CAutoRegKey(fOk ? hkey : nullptr);
}
