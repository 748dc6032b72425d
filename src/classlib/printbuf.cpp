#include "classlib/printbuf.h"

#include <cstdio>
#include <utility>

#include "classlib/edge.h"
#include "classlib/rounding.h"
#include "classlib/text.h"

namespace {

constexpr int PAGE_BYTES = 4096;  // on x86 and x64 alike

bool IsCommitted(const void* pv) {
    MEMORY_BASIC_INFORMATION mbi;
    return VirtualQuery(pv, &mbi, sizeof mbi) && mbi.State == MEM_COMMIT;
}

}  // namespace

CPrintBuf::CPrintBuf(int cbReserve)
    : m_cbReserve(cbReserve),
      m_pszBuffer(static_cast<PWSTR>(VirtualAlloc(nullptr, cbReserve, MEM_RESERVE, PAGE_READWRITE))) {
    VERIFY(m_pszBuffer != NULL);
    CommitFirstPage();
}

CPrintBuf::~CPrintBuf() {
    VirtualFree(m_pszBuffer, 0, MEM_RELEASE);
}

void CPrintBuf::Clear() {
    VirtualFree(m_pszBuffer, m_cbReserve, MEM_DECOMMIT);
    m_cchText = 0;
    CommitFirstPage();
}

int CPrintBuf::Print(PCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    int cch = PrintV(pszFormat, args);
    va_end(args);
    return cch;
}

int CPrintBuf::PrintV(PCWSTR pszFormat, va_list args) {
    std::optional<int> cch = Append(pszFormat, args);
    if (!cch)
        FailAndBreak("CPrintBuf attempted to go over the maximum size.");
    return *cch;
}

bool CPrintBuf::TryPrint(PCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::optional<int> cch = Append(pszFormat, args);
    va_end(args);
    return cch >= 0;
}

BOOL CPrintBuf::PrintError(DWORD dwErr) {
    std::wstring strText = GetSystemErrorText(dwErr);
    return !strText.empty() && Print(L"Error %d: %s", dwErr, strText.c_str()) >= 0;
}

std::optional<int> CPrintBuf::Append(PCWSTR pszFormat, va_list args) {
    PWSTR pszEnd = m_pszBuffer + m_cchText;
    int cchRoom = GetCapacity() - m_cchText;  // with the NUL
    int cch = -1;
    bool fReturned = GuardFaults([&] { cch = _vsnwprintf(pszEnd, cchRoom, pszFormat, args); },
                                 [this](const EXCEPTION_POINTERS* pep) { return GrowFilter(pep); });
    if (fReturned && cch >= 0 && cch < cchRoom) {
        m_cchText += cch;
        return cch;
    }

    // The formatter answers -1 both when it runs out of room and when it gives up. Only the former
    // puts text in the last character, where nothing but a NUL is ever left.
    WCHAR& chLast = pszEnd[cchRoom - 1];
    bool fOverflow = IsCommitted(&chLast) && std::exchange(chLast, L'\0') != L'\0';
    *pszEnd = L'\0';
    if (fOverflow || !fReturned || cch >= 0)
        return std::nullopt;
    return cch;
}

LONG CPrintBuf::GrowFilter(const EXCEPTION_POINTERS* pep) {
    const EXCEPTION_RECORD& record = *pep->ExceptionRecord;
    if (record.ExceptionCode != STATUS_ACCESS_VIOLATION)
        return EXCEPTION_EXECUTE_HANDLER;

    ULONG_PTR nAddress = record.ExceptionInformation[1];
    bool fOurs = nAddress - reinterpret_cast<ULONG_PTR>(m_pszBuffer) < GetCapacity() * sizeof(WCHAR);
    if (fOurs && VirtualAlloc(reinterpret_cast<void*>(nAddress), 1, MEM_COMMIT, PAGE_READWRITE))
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_EXECUTE_HANDLER;
}

void CPrintBuf::CommitFirstPage() {
    VERIFY(VirtualAlloc(m_pszBuffer, 1, 0x1000, 0x04) != 0);  // MEM_COMMIT, PAGE_READWRITE
}

// In characters. The system reserves whole pages.
int CPrintBuf::GetCapacity() const {
    return RoundUp(m_cbReserve, PAGE_BYTES) / sizeof(WCHAR);
}
