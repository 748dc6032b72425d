#include "classlib/account.h"

#include "classlib/growbuf.h"

std::optional<AccountName> NameAccount(PCWSTR pszComputer, PSID pSid) {
    CGrowBuf<WCHAR, sizeof(WCHAR)> name, domain;
    SID_NAME_USE nUse;
    auto lookUp = [&] {
        return ErrorOf(
            LookupAccountSidW(pszComputer, pSid, name, name.SizePtr(), domain, domain.SizePtr(), &nUse));
    };
    if (GrowAndRetry(lookUp, name, domain) != NO_ERROR)
        return std::nullopt;
    // A call that needed no room leaves the buffers unallocated.
    return AccountName{domain.Data() ? domain.Data() : L"", name.Data() ? name.Data() : L"", nUse};
}
