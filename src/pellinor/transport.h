// A byte stream to one peer, and length-prefixed blobs on top of it.
#pragma once

#include "classlib/autoclose.h"

// Far above any handshake token or chat line, and too little for a peer to exhaust the memory with.
inline constexpr DWORD MAX_BLOB_SIZE = 1024 * 1024;

class CTransport {
public:
    virtual ~CTransport() = default;

    // *pcb is the count to send and becomes the count sent. TRUE when that is all of it.
    virtual BOOL Send(const BYTE* pb, DWORD* pcb) = 0;

    // One receive: *pcb is the room and becomes the count received. FALSE when nothing more will come.
    virtual BOOL Recv(BYTE* pb, DWORD* pcb) = 0;

    // Prepares to connect to the host or, without one, to accept a peer.
    virtual BOOL Create(PCWSTR pszHost) = 0;
    virtual BOOL Connect() = 0;

    // Also ends a call in which another thread is blocked.
    virtual void Close() = 0;

    BOOL SendBlob(const BYTE* pb, DWORD cb);
    BOOL RecvExact(BYTE* pb, DWORD cb);

    // The body followed by two zero bytes; invalid on failure.
    CAutoLocal<BYTE*> RecvBlob(DWORD* pcb);
};
