#include "standin/accountdatabase.h"

#include <sddl.h>

#include <algorithm>

#include "classlib/registry.h"
#include "classlib/text.h"

namespace {

// Each entry is "name=SID".
PCWSTR GetAccountList(SID_NAME_USE nUse) {
    return nUse == SidTypeUser ? L"Users" : L"Groups";
}

// Only ever grows, so that no SID is used twice.
constexpr WCHAR ISSUED_SIDS_VALUE[] = L"Issued SIDs";

}  // namespace

CComputer::CComputer(PCWSTR pszName) {
    if (!IsLocalMachine(pszName)) {
        m_strName = pszName + wcsspn(pszName, L"\\");
        if (!m_strName.empty())
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, GetComputerKey(m_strName).c_str(), 0, KEY_ALL_ACCESS,
                          m_hkey.Receive());
        return;
    }

    m_strName = GetLocalComputerName();
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, GetComputerKey(m_strName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, m_hkey.Receive(), nullptr);
    if (!ReadList(GetAccountList(SidTypeUser)))
        Install();
}

void CComputer::Install() const {
    std::wstring strAdministrators = Add(L"Administrators", SidTypeAlias, L"S-1-5-32-544");
    std::wstring strUsers = Add(L"Users", SidTypeAlias, L"S-1-5-32-545");
    std::wstring strGuests = Add(L"Guests", SidTypeAlias, L"S-1-5-32-546");
    SetList(MembersOf(strAdministrators), {Add(L"Administrator", SidTypeUser)});
    SetList(MembersOf(strGuests), {Add(L"Guest", SidTypeUser)});

    for (PCWSTR pszRight : {L"SeBackupPrivilege", L"SeDebugPrivilege", L"SeImpersonatePrivilege",
                            L"SeLoadDriverPrivilege", L"SeRestorePrivilege", L"SeTakeOwnershipPrivilege"})
        SetList(HoldersOf(pszRight), {strAdministrators});
    for (PCWSTR pszRight : {L"SeInteractiveLogonRight", L"SeShutdownPrivilege"})
        SetList(HoldersOf(pszRight), {strAdministrators, strUsers});
    SetList(HoldersOf(L"SeChangeNotifyPrivilege"), {L"S-1-1-0", strAdministrators});
}

StringList CComputer::ListNames() {
    StringList names{GetLocalComputerName()};
    CAutoRegKey hkey;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, GetComputerKey(L"").c_str(), 0, KEY_READ, hkey.Receive());
    WCHAR szName[256];
    for (DWORD n = 0; RegEnumKeyW(hkey, n, szName, std::size(szName)) == NO_ERROR; n++) {
        if (!IsLocalMachine(szName))
            names.push_back(szName);
    }
    return names;
}

DWORD CComputer::Admit(PCWSTR pszFunction) const {
    if (m_hkey.IsInvalid())
        return RPC_S_SERVER_UNAVAILABLE;
    return std::ranges::count(List(REFUSED_CALLS_VALUE), pszFunction) ? ERROR_ACCESS_DENIED : NO_ERROR;
}

std::optional<StringList> CComputer::ReadList(const std::wstring& strValue) const {
    RegistryValue value;
    if (QueryRegistryValue(m_hkey, strValue.c_str(), value) != NO_ERROR)
        return std::nullopt;
    return SplitMultiString(value.data);
}

void CComputer::SetList(const std::wstring& strValue, const StringList& list) const {
    SetRegistryText(m_hkey, strValue.c_str(), JoinMultiString(list), REG_MULTI_SZ);
}

void CComputer::DeleteList(const std::wstring& strValue) const {
    RegDeleteValueW(m_hkey, strValue.c_str());
}

std::vector<StoredAccount> CComputer::Accounts(std::optional<SID_NAME_USE> nUse) const {
    std::vector<StoredAccount> accounts;
    for (SID_NAME_USE nKind : {SidTypeAlias, SidTypeUser}) {
        if (nUse.value_or(nKind) != nKind)
            continue;
        for (const std::wstring& strEntry : List(GetAccountList(nKind))) {
            size_t nEquals = strEntry.find(L'=');
            std::wstring strSid = strEntry.substr(nEquals + 1);
            accounts.push_back(
                {strEntry.substr(0, nEquals), strSid, IsBuiltinSid(strSid) ? L"BUILTIN" : m_strName, nKind});
        }
    }
    return accounts;
}

std::optional<StoredAccount> CComputer::Find(PCWSTR pszName, std::optional<SID_NAME_USE> nUse) const {
    for (const StoredAccount& account : Accounts(nUse)) {
        if (lstrcmpiW(account.strName.c_str(), pszName) == 0)
            return account;
    }
    return std::nullopt;
}

std::wstring CComputer::Add(const std::wstring& strName, SID_NAME_USE nUse, std::wstring strSid) const {
    auto append = [&](PCWSTR pszValue, const std::wstring& strEntry) {
        StringList list = List(pszValue);
        list.push_back(strEntry);
        SetList(pszValue, list);
    };

    if (strSid.empty()) {
        std::wstring strDomain = m_strName;
        CharUpperW(strDomain.data());
        strSid = FormatText(L"S-1-5-21-1-1-%lu-%lu", DWORD(std::hash<std::wstring>()(strDomain) & MAXLONG),
                            DWORD(1000 + List(ISSUED_SIDS_VALUE).size()));
        append(ISSUED_SIDS_VALUE, strSid);
    }
    append(GetAccountList(nUse), strName + L'=' + strSid);
    return strSid;
}

void CComputer::Remove(const StoredAccount& account) const {
    auto erase = [&](const std::wstring& strValue, const std::wstring& strEntry) {
        if (StringList list = List(strValue); std::erase(list, strEntry))
            SetList(strValue, list);
    };

    erase(GetAccountList(account.nUse), account.strName + L'=' + account.strSid);
    DeleteList(MembersOf(account.strSid));
    for (const StoredAccount& group : Accounts(SidTypeAlias))
        erase(MembersOf(group.strSid), account.strSid);
}

bool IsBuiltinSid(const std::wstring& strSid) {
    return strSid.starts_with(L"S-1-5-32-");
}

std::wstring SidToText(PSID pSid) {
    CAutoLocal<PWSTR> pszSid;
    return pSid && IsValidSid(pSid) && ConvertSidToStringSidW(pSid, pszSid.Receive()) ? PCWSTR(pszSid) : L"";
}

std::vector<BYTE> SidFromText(const std::wstring& strSid) {
    CAutoLocal<PSID> pSid;
    if (!ConvertStringSidToSidW(strSid.c_str(), pSid.Receive()))
        return {};
    auto* pb = static_cast<BYTE*>(PSID(pSid));
    return {pb, pb + GetLengthSid(pSid)};
}

bool HandOut(const std::wstring& str, PWSTR psz, DWORD* pcch) {
    bool fFits = *pcch > str.size();
    if (fFits)
        wcscpy(psz, str.c_str());
    *pcch = str.size() + !fFits;
    return fFits;
}

PSID* MakeSidReply(const StringList& sids) {
    if (sids.empty())
        return nullptr;

    CReplyBlock<PSID> reply(sids.size(), sids.size() * SECURITY_MAX_SID_SIZE);
    for (size_t n = 0; n < sids.size(); n++) {
        std::vector<BYTE> sid = SidFromText(sids[n]);
        reply.Entries()[n] = reply.Append(sid.data(), sid.size());
    }
    return reply.Entries();
}
