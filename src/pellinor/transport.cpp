#include "pellinor/transport.h"

BOOL CTransport::SendBlob(const BYTE* pb, DWORD cb) {
    DWORD cbLength = sizeof cb;
    return Send(reinterpret_cast<const BYTE*>(&cb), &cbLength) && (cb == 0 || Send(pb, &cb));
}

BOOL CTransport::RecvExact(BYTE* pb, DWORD cb) {
    while (cb != 0) {
        DWORD cbPart = cb;
        if (!Recv(pb, &cbPart))
            return FALSE;
        pb += cbPart;
        cb -= cbPart;
    }
    return TRUE;
}

CAutoLocal<BYTE*> CTransport::RecvBlob(DWORD* pcb) {
    DWORD cb;
    if (!RecvExact(reinterpret_cast<BYTE*>(&cb), sizeof cb) || cb > MAX_BLOB_SIZE)
        return {};

    CAutoLocal<BYTE*> pb(static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, cb + sizeof(WCHAR))));
    if (pb.IsInvalid() || !RecvExact(pb, cb))
        return {};
    if (pcb)
        *pcb = cb;
    return pb;
}
