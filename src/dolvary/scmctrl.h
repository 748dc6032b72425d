// A connection to the service control manager of one machine. A failure is FALSE or null with the last error
// set. Pointers that it hands out last until the next call of the same kind, or until it closes.
#pragma once

#include <list>
#include <vector>

#include "classlib/autoclose.h"
#include "classlib/growbuf.h"

class CScmCtrl {
public:
    CScmCtrl(DWORD dwDesiredAccess, PCWSTR pszMachine) { Open(dwDesiredAccess, pszMachine); }

    // Drops the previous connection, with its lock and snapshot. No name means the local machine.
    BOOL Open(DWORD dwDesiredAccess, PCWSTR pszMachine);
    void ForceClose();

    BOOL OpenOK() const { return m_hSCM.IsValid(); }
    SC_HANDLE GetHandle() const { return m_hSCM; }

    BOOL LockDatabase(BOOL fLock);

    // Null, with the duration untouched, unless the database is locked.
    PCWSTR QueryLockOwner(PDWORD pdwLockDuration);

    // Takes the status of every Win32 service in a state group; a failure keeps the entries before it.
    BOOL CreateStatusSnapshot(DWORD dwServiceState);
    int GetStatusSnapshotNum() const;
    const ENUM_SERVICE_STATUSW* GetStatusSnapshot(int nIndex) const;

    PCWSTR GetServiceKeyName(PCWSTR pszDisplayName);

private:
    DWORD AppendSnapshotPage(DWORD dwServiceState, DWORD& dwResume);
    void DropSnapshot();

    CAutoServiceHandle m_hSCM;
    CAutoClose<SC_LOCK, UnlockServiceDatabase> m_scLock;
    CGrowBuf<QUERY_SERVICE_LOCK_STATUSW> m_LockStatus;
    WCHAR m_szServiceKeyName[1024];
    std::vector<ENUM_SERVICE_STATUSW> m_StatusSnapshot;
    std::list<CGrowBuf<ENUM_SERVICE_STATUSW>> m_SnapshotPages;  // the replies, which hold the entries' texts
};
