#include "kestrane/accountlookup.h"

#include <sddl.h>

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
    CGrowBuf<WCHAR, sizeof(WCHAR)> name, domain;
    SID_NAME_USE nUse;
    auto lookUp = [&] {
        return ErrorOf(
            LookupAccountSidW(pszComputer, pSid, name, name.SizePtr(), domain, domain.SizePtr(), &nUse));
    };
    if (GrowAndRetry(lookUp, name, domain) == NO_ERROR) {
        account = {CSid(pSid), domain.Data() ? domain.Data() : L"", name.Data() ? name.Data() : L"", nUse};
        return NO_ERROR;
    }

    CAutoLocal<PWSTR> pszSid;
    if (!ConvertSidToStringSidW(pSid, pszSid.Receive()))
        return GetLastError();
    account = {CSid(pSid), L"", PWSTR(pszSid), SidTypeUnknown};
    return NO_ERROR;
}
