// Wide text built by printf-style appends in reserved address space. Pages are committed as the text first
// touches them, so a huge reservation is cheap and the text never moves.
#pragma once

#include <cstdarg>
#include <optional>

#include "classlib/common.h"

class CPrintBuf {
public:
    explicit CPrintBuf(int cbReserve = 64 * 1024);
    virtual ~CPrintBuf();

    CPrintBuf(const CPrintBuf&) = delete;
    CPrintBuf& operator=(const CPrintBuf&) = delete;

    PWSTR GetText() const { return m_pszBuffer; }
    int GetLength() const { return m_cchText; }

    // Empties the text and gives back every page but the first.
    void Clear();

    // Appends and returns the number of characters, or -1 when the format cannot be applied.
    // Text that does not fit appends nothing, shows a box and throws CFailure.
    int Print(PCWSTR pszFormat, ...);
    int PrintV(PCWSTR pszFormat, va_list args);

    // For a caller with an answer of its own to a full buffer: false when nothing was appended.
    bool TryPrint(PCWSTR pszFormat, ...);

    // Appends "Error <code>: <the system's text>", or nothing when the system has no text.
    BOOL PrintError(DWORD dwErr);

private:
    // As PrintV, but an overflow gives no value.
    std::optional<int> Append(PCWSTR pszFormat, va_list args);
    LONG GrowFilter(const EXCEPTION_POINTERS* pep);
    void CommitFirstPage();
    int GetCapacity() const;

    int m_cbReserve;
    int m_cchText = 0;
    PWSTR m_pszBuffer;
};
