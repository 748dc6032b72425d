// SIDs that outlive the buffer they came in.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

// A copy of one SID.
class CSid {
public:
    CSid() = default;
    explicit CSid(PSID pSid);

    operator PSID() const { return const_cast<BYTE*>(m_bytes.data()); }

private:
    std::vector<BYTE> m_bytes;
};

// One block for LocalFree: a table of pointers, then the SIDs that they point to.
// Null when there are no SIDs or there is no memory.
PSID* PackSids(std::span<const PSID> sids);
