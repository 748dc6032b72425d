#include "kestrane/sidarray.h"

CSid::CSid(PSID pSid) : m_bytes(static_cast<BYTE*>(pSid), static_cast<BYTE*>(pSid) + GetLengthSid(pSid)) {}

PSID* PackSids(std::span<const PSID> sids) {
    if (sids.empty())
        return nullptr;

    size_t cbBlock = sids.size_bytes();
    for (PSID pSid : sids)
        cbBlock += GetLengthSid(pSid);
    auto* ppTable = static_cast<PSID*>(LocalAlloc(LPTR, cbBlock));
    if (!ppTable)
        return nullptr;

    auto* pbNext = reinterpret_cast<BYTE*>(ppTable + sids.size());
    for (size_t n = 0; n < sids.size(); n++) {
        DWORD cbSid = GetLengthSid(sids[n]);
        CopySid(cbSid, pbNext, sids[n]);
        ppTable[n] = pbNext;
        pbNext += cbSid;
    }
    return ppTable;
}
