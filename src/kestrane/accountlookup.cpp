#include "kestrane/accountlookup.h"

#include <sddl.h>

#include "classlib/account.h"
#include "classlib/autoclose.h"
#include "classlib/growbuf.h"

DWORD FindAccountByName(PCWSTR pszComputer, PCWSTR pszName, Account& account) {
    CGrowBuf<BYTE> sid;
    CGrowBuf<WCHAR, sizeof(WCHAR)> domain;
    SID_NAME_USE nUse;
    auto lookUp = [&] {
        return ErrorOf(LookupAccountNameW(pszComputer, pszName, sid.Data(), sid.SizePtr(), domain,
                                          domain.SizePtr(), &nUse));
    };
    if (DWORD dwErr = GrowAndRetry(lookUp, sid, domain))
        return dwErr;

    account = {CSid(sid.Data()), domain.Data() ? domain.Data() : L"", pszName, nUse};
    return NO_ERROR;
}

DWORD DescribeSid(PCWSTR pszComputer, PSID pSid, Account& account) {
    if (std::optional<AccountName> name = NameAccount(pszComputer, pSid)) {
        account = {CSid(pSid), name->strDomain, name->strName, name->nUse};
        return NO_ERROR;
    }

    CAutoLocal<PWSTR> pszSid;
    if (!ConvertSidToStringSidW(pSid, pszSid.Receive()))
        return GetLastError();
    account = {CSid(pSid), L"", PWSTR(pszSid), SidTypeUnknown};
    return NO_ERROR;
}
