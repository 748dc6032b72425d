// Names and SIDs: the account database first, then what Wine knows (its one user and the well-known names).
#include "classlib/text.h"
#include "standin/accountdatabase.h"
#include "standin/identity.h"

namespace {

// A bare name means an account of the computer asked; another's has to be named with its domain.
std::optional<StoredAccount> FindByName(const CComputer& computer, const std::wstring& strName) {
    size_t nSlash = strName.find(L'\\');
    if (nSlash == strName.npos)
        return computer.Find(strName.c_str());

    std::wstring strDomain = strName.substr(0, nSlash);
    PCWSTR pszAccount = strName.c_str() + nSlash + 1;
    std::optional<StoredAccount> account = _wcsicmp(strDomain.c_str(), L"BUILTIN") == 0
                                               ? computer.Find(pszAccount)
                                               : CComputer(strDomain.c_str()).Find(pszAccount);
    if (account && lstrcmpiW(account->strDomain.c_str(), strDomain.c_str()) == 0)
        return account;
    return std::nullopt;
}

std::optional<StoredAccount> FindBySid(PSID pSid) {
    std::wstring strSid = SidToText(pSid);
    if (std::optional<std::wstring> name = FindNamedUser(pSid))
        return StoredAccount{*name, strSid, GetLocalComputerName(), SidTypeUser};

    for (const std::wstring& strComputer : CComputer::ListNames()) {
        for (const StoredAccount& account : CComputer(strComputer.c_str()).Accounts()) {
            if (account.strSid == strSid)
                return account;
        }
    }
    return std::nullopt;
}

}  // namespace

STANDIN BOOL WINAPI Standin_LookupAccountNameW(PCWSTR pszSystem, PCWSTR pszName, PSID pSid, DWORD* pcbSid,
                                               PWSTR pszDomain, DWORD* pcchDomain, SID_NAME_USE* pnUse) {
    CComputer computer(pszSystem);
    if (DWORD dwErr = computer.Admit(L"LookupAccountName"))
        return FailWith(dwErr);
    std::optional<StoredAccount> account = FindByName(computer, pszName ? pszName : L"");
    if (!account)
        return LookupAccountNameW(nullptr, pszName, pSid, pcbSid, pszDomain, pcchDomain, pnUse);

    std::vector<BYTE> sid = SidFromText(account->strSid);
    bool fSidFits = std::exchange(*pcbSid, sid.size()) >= sid.size();
    if (!HandOut(account->strDomain, pszDomain, pcchDomain) || !fSidFits)
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    memcpy(pSid, sid.data(), sid.size());
    *pnUse = account->nUse;
    return TRUE;
}

STANDIN BOOL WINAPI Standin_LookupAccountSidW(PCWSTR pszSystem, PSID pSid, PWSTR pszName, DWORD* pcchName,
                                              PWSTR pszDomain, DWORD* pcchDomain, SID_NAME_USE* pnUse) {
    if (DWORD dwErr = CComputer(pszSystem).Admit(L"LookupAccountSid"))
        return FailWith(dwErr);
    std::optional<StoredAccount> account = FindBySid(pSid);
    if (!account)
        return LookupAccountSidW(nullptr, pSid, pszName, pcchName, pszDomain, pcchDomain, pnUse);

    bool fNameFits = HandOut(account->strName, pszName, pcchName);
    if (!HandOut(account->strDomain, pszDomain, pcchDomain) || !fNameFits)
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    *pnUse = account->nUse;
    return TRUE;
}
