#include "dolvary/scmctrl.h"

#include <iterator>

#include "classlib/paging.h"

BOOL CScmCtrl::Open(DWORD dwDesiredAccess, PCWSTR pszMachine) {
    ForceClose();
    m_hSCM = OpenSCManagerW(pszMachine, nullptr, dwDesiredAccess);
    return OpenOK();
}

void CScmCtrl::ForceClose() {
    DropSnapshot();
    m_scLock.Close();
    m_hSCM.Close();
}

BOOL CScmCtrl::LockDatabase(BOOL fLock) {
    VERIFY(OpenOK());
    if (fLock) {
        VERIFY(m_scLock == NULL);
        m_scLock = LockServiceDatabase(m_hSCM);
        return m_scLock.IsValid();
    }
    VERIFY(m_scLock != NULL);
    return UnlockServiceDatabase(m_scLock.Detach());
}

PCWSTR CScmCtrl::QueryLockOwner(PDWORD pdwLockDuration) {
    VERIFY(OpenOK());
    auto query = [&] {
        return ErrorOf(
            QueryServiceLockStatusW(m_hSCM, m_LockStatus, m_LockStatus.GetSize(), m_LockStatus.SizePtr()));
    };
    if (GrowAndRetry(query, m_LockStatus) != NO_ERROR || !m_LockStatus.Data()->fIsLocked)
        return nullptr;
    if (pdwLockDuration)
        *pdwLockDuration = m_LockStatus.Data()->dwLockDuration;
    return m_LockStatus.Data()->lpLockOwner;
}

BOOL CScmCtrl::CreateStatusSnapshot(DWORD dwServiceState) {
    VERIFY(OpenOK());
    DropSnapshot();

    DWORD dwErr =
        AskForAllParts<DWORD>([&](DWORD& dwResume) { return AppendSnapshotPage(dwServiceState, dwResume); });
    SetLastError(dwErr);
    return dwErr == NO_ERROR;
}

// However large the buffer, a long list comes in parts, and each part needs a buffer of its own.
DWORD CScmCtrl::AppendSnapshotPage(DWORD dwServiceState, DWORD& dwResume) {
    constexpr DWORD PAGE_BYTES = 32 * 1024;
    auto& page = m_SnapshotPages.emplace_back();
    page.SetSize(PAGE_BYTES);
    if (!page.Data())
        return ERROR_NOT_ENOUGH_MEMORY;

    DWORD cbNeeded, nEntries = 0;
    DWORD dwErr = ErrorOf(EnumServicesStatusW(m_hSCM, SERVICE_WIN32, dwServiceState, page, PAGE_BYTES,
                                              &cbNeeded, &nEntries, &dwResume));
    if (dwErr == ERROR_MORE_DATA && nEntries == 0)
        return ERROR_INSUFFICIENT_BUFFER;  // asking again would get no further
    if (dwErr == NO_ERROR || dwErr == ERROR_MORE_DATA)
        m_StatusSnapshot.insert(m_StatusSnapshot.end(), page[0], page[nEntries]);
    return dwErr;
}

void CScmCtrl::DropSnapshot() {
    m_StatusSnapshot.clear();
    m_SnapshotPages.clear();
}

int CScmCtrl::GetStatusSnapshotNum() const {
    VERIFY(OpenOK());
    return m_StatusSnapshot.size();
}

const ENUM_SERVICE_STATUSW* CScmCtrl::GetStatusSnapshot(int nIndex) const {
    VERIFY(OpenOK() && (nIndex < GetStatusSnapshotNum()));
    return &m_StatusSnapshot[nIndex];
}

PCWSTR CScmCtrl::GetServiceKeyName(PCWSTR pszDisplayName) {
    VERIFY(OpenOK());
    DWORD cch = std::size(m_szServiceKeyName);
    return ::GetServiceKeyNameW(m_hSCM, pszDisplayName, m_szServiceKeyName, &cch) ? m_szServiceKeyName
                                                                                  : nullptr;
}
