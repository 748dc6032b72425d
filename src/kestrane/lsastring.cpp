#include "kestrane/lsastring.h"

#include <climits>
#include <cstddef>

static_assert(sizeof(CLsaString) == sizeof(LSA_UNICODE_STRING) &&
              offsetof(CLsaString, MaximumLength) == offsetof(LSA_UNICODE_STRING, MaximumLength) &&
              offsetof(CLsaString, Buffer) == offsetof(LSA_UNICODE_STRING, Buffer));

CLsaString& CLsaString::operator=(PCWSTR psz) {
    Set(psz);
    return *this;
}

CLsaString& CLsaString::operator=(const LSA_UNICODE_STRING* pus) {
    Set(pus);
    return *this;
}

void CLsaString::Reset(BOOL fFirstTime) {
    if (!fFirstTime && Buffer)
        HeapFree(GetProcessHeap(), 0, Buffer);
    Buffer = nullptr;
    Length = MaximumLength = 0;
}

BOOL CLsaString::Reserve(USHORT cb) {
    if (MaximumLength >= cb)
        return TRUE;

    Reset(FALSE);
    Buffer = static_cast<PWSTR>(HeapAlloc(GetProcessHeap(), 0, cb));
    if (!Buffer)
        return FALSE;
    MaximumLength = cb;
    return TRUE;
}

void CLsaString::Set(PCWSTR psz) {
    Assign(psz ? psz : L"");
}

void CLsaString::Set(const LSA_UNICODE_STRING* pus) {
    Assign({pus->Buffer, pus->Length / sizeof(WCHAR)});
}

void CLsaString::Assign(std::wstring_view text) {
    size_t cb = text.size() * sizeof(WCHAR);
    if (cb + sizeof(WCHAR) > USHRT_MAX || !Reserve(cb + sizeof(WCHAR)))
        return Reset(FALSE);

    Buffer[text.copy(Buffer, text.size())] = L'\0';
    Length = cb;
}
