#include "ostravin/filecopy.h"

#include <algorithm>
#include <optional>

#include "classlib/autoclose.h"
#include "classlib/edge.h"
#include "classlib/iocp.h"
#include "classlib/rounding.h"
#include "ostravin/iorequest.h"

namespace {

constexpr DWORD BLOCK_BYTES = 64 * 1024;
constexpr int REQUEST_COUNT = 4;
constexpr DWORD UNBUFFERED = FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED;

enum : ULONG_PTR { CK_READ = 1, CK_WRITE = 2 };

// Circulates the requests: one that has read a block writes it, one that has written reads the next.
class CBlockPump {
public:
    CBlockPump(HANDLE hSrc, HANDLE hDst, LONGLONG cbSrc) : m_hSrc(hSrc), m_hDst(hDst), m_cbSrc(cbSrc) {}

    bool Run() {
        CIOCP iocp(0);
        iocp.AssociateHandle(m_hSrc, CK_READ);
        iocp.AssociateHandle(m_hDst, CK_WRITE);

        // Each request begins as if it had just written a block.
        CIORequest ior[REQUEST_COUNT];
        for (int nIOReq = 0; nIOReq < REQUEST_COUNT; nIOReq++) {
            VERIFY(ior[nIOReq].AllocBuffer((64 * 1024)));
            iocp.PostStatus(CK_WRITE, BLOCK_BYTES, &ior[nIOReq]);
            m_nInFlight++;
        }

        // Even after a failure: the system owns a request and its buffer until it has completed.
        while (m_nInFlight > 0) {
            ULONG_PTR nKey;
            DWORD cb;
            OVERLAPPED* po = nullptr;
            BOOL fOk = iocp.GetStatus(&nKey, &cb, &po);
            if (!po)
                return false;

            m_nInFlight--;
            if (!fOk)
                m_fFailed = true;
            else if (nKey == CK_READ)
                OnRead(*static_cast<CIORequest*>(po), cb);
            else
                OnWritten(*static_cast<CIORequest*>(po), cb);
        }
        return !m_fFailed;
    }

private:
    // Only the source's tail may be short. It is written as a whole block all the same.
    void OnRead(CIORequest& request, DWORD cb) {
        if (cb == std::min<LONGLONG>(BLOCK_BYTES, m_cbSrc - request.GetOffset()))
            CountStart(request.Write(m_hDst));
        else
            m_fFailed = true;
    }

    void OnWritten(CIORequest& request, DWORD cb) {
        if (cb != BLOCK_BYTES)
            m_fFailed = true;
        if (m_fFailed || m_liNextRead.QuadPart >= m_cbSrc)
            return;
        CountStart(request.Read(m_hSrc, &m_liNextRead));
        m_liNextRead.QuadPart += BLOCK_BYTES;
    }

    void CountStart(BOOL fOk) {
        if (IsUnderWay(fOk))
            m_nInFlight++;
        else
            m_fFailed = true;
    }

    HANDLE m_hSrc;
    HANDLE m_hDst;
    LONGLONG m_cbSrc;
    LARGE_INTEGER m_liNextRead{};
    int m_nInFlight = 0;
    bool m_fFailed = false;
};

bool SetFileSize(HANDLE hFile, LONGLONG cb) {
    return SetFilePointerEx(hFile, {.QuadPart = cb}, nullptr, FILE_BEGIN) && SetEndOfFile(hFile);
}

// Leaves the destination a whole number of blocks long, and returns the size that it should have.
std::optional<LONGLONG> CopyBlocks(PCWSTR pszFileSrc, PCWSTR pszFileDst) {
    CAutoFile hSrc(
        CreateFileW(pszFileSrc, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, UNBUFFERED, nullptr));
    LARGE_INTEGER liSize;
    if (hSrc.IsInvalid() || !GetFileSizeEx(hSrc, &liSize))
        return std::nullopt;

    CAutoFile hDst(CreateFileW(pszFileDst, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, UNBUFFERED, hSrc));
    if (hDst.IsInvalid())
        return std::nullopt;

    // Only for speed: a write that extends a file does not overlap with others.
    SetFileSize(hDst, RoundUp(liSize.QuadPart, BLOCK_BYTES));

    if (!CBlockPump(hSrc, hDst, liSize.QuadPart).Run())
        return std::nullopt;
    return liSize.QuadPart;
}

// An unbuffered handle cannot be positioned inside a sector, so this takes an ordinary one.
bool CutFile(PCWSTR pszFile, LONGLONG cb) {
    CAutoFile hFile(CreateFileW(pszFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return hFile.IsValid() && SetFileSize(hFile, cb);
}

// The copy of a read-only file is read-only too, and would refuse the handle.
bool CutCopy(PCWSTR pszFile, LONGLONG cb) {
    DWORD dwAttributes = GetFileAttributesW(pszFile);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_READONLY))
        return CutFile(pszFile, cb);

    bool fCut = SetFileAttributesW(pszFile, FILE_ATTRIBUTE_NORMAL) && CutFile(pszFile, cb);
    return SetFileAttributesW(pszFile, dwAttributes) && fCut;
}

}  // namespace

BOOL CopyFileUnbuffered(PCWSTR pszFileSrc, PCWSTR pszFileDst) {
    std::optional<LONGLONG> cbSrc;
    CatchAll([&] { cbSrc = CopyBlocks(pszFileSrc, pszFileDst); });
    return cbSrc && CutCopy(pszFileDst, *cbSrc);
}
