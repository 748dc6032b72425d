// Walks a registry subtree depth-first: a key, then its values if they are wanted, then its subkeys.
// What cannot be opened is passed over, and so is a key whose path is longer than MAX_PATH allows; each such
// key is still reported, so that a caller can answer its user as often as it does for the keys that are
// walked.
#pragma once

#include "classlib/autoclose.h"
#include "classlib/registry.h"

class CRegWalk {
public:
    virtual ~CRegWalk() = default;

    // A null machine is this one. FALSE when it cannot be reached, or when a callback stopped the walk.
    BOOL Walk(PCWSTR pszMachine, HKEY hkeyRoot, PCWSTR pszSubkey, BOOL fRecurse);

protected:
    enum WALK_STEP { WALK_STOP, WALK_CONTINUE, WALK_VALUES };

    // The path is the one below the root; the start key has depth 0.
    virtual WALK_STEP OnKey(PCWSTR pszPath, int nDepth, BOOL fRecurse);

    // Called for each value of a key whose OnKey answered WALK_VALUES. The key is open for queries.
    virtual WALK_STEP OnValue(HKEY hkey, PCWSTR pszValueName, int nDepth);

    // Called in place of OnKey for a key, the start key too, whose path would be too long; nothing below it
    // is reached. WALK_STOP ends the walk.
    virtual WALK_STEP OnPathTooLong(PCWSTR pszName, int nDepth);

    PCWSTR GetPath() const { return m_szPath; }

private:
    WALK_STEP WalkSubkey(PCWSTR pszName);
    WALK_STEP WalkKey();
    WALK_STEP WalkValues();
    WALK_STEP WalkSubkeys();
    CAutoRegKey OpenCurrentKey(REGSAM samDesired) const;

    HKEY m_hkeyRoot = nullptr;
    BOOL m_fRecurse = FALSE;
    int m_nDepth = -1;
    WCHAR m_szPath[MAX_PATH] = L"";
    WCHAR m_szValueName[MAX_VALUE_NAME_CHARS + 1];  // too large for the stack of a recursion
};
