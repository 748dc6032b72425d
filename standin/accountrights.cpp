// Privileges and logon rights: the LSA's policy functions over the account database.
#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <span>

#include "standin/accountdatabase.h"

namespace {

// ntstatus.h cannot be included beside windows.h.
constexpr NTSTATUS NT_OK = 0;
constexpr NTSTATUS NT_NO_MORE_ENTRIES = 0x8000001A;
constexpr NTSTATUS NT_INVALID_HANDLE = 0xC0000008;
constexpr NTSTATUS NT_INVALID_PARAMETER = 0xC000000D;
constexpr NTSTATUS NT_ACCESS_DENIED = 0xC0000022;
constexpr NTSTATUS NT_NAME_NOT_FOUND = 0xC0000034;
constexpr NTSTATUS NT_NO_SUCH_PRIVILEGE = 0xC0000060;
constexpr NTSTATUS NT_SERVER_UNAVAILABLE = 0xC0020017;

struct Right {
    PCWSTR pszName;
    PCWSTR pszDisplayName = nullptr;  // a logon right has none
};

// SeUnsolicitedInputPrivilege is missing on purpose: Windows has the name but not the privilege.
constexpr Right RIGHTS[] = {
    {L"SeAssignPrimaryTokenPrivilege", L"Replace a process's token"},
    {L"SeAuditPrivilege", L"Write audit records"},
    {L"SeBackupPrivilege", L"Back up files and folders"},
    {L"SeChangeNotifyPrivilege", L"Pass through folders unchecked"},
    {L"SeCreatePagefilePrivilege", L"Create a page file"},
    {L"SeCreatePermanentPrivilege", L"Create permanent objects"},
    {L"SeCreateTokenPrivilege", L"Create a token"},
    {L"SeDebugPrivilege", L"Debug programs"},
    {L"SeEnableDelegationPrivilege", L"Trust accounts for delegation"},
    {L"SeImpersonatePrivilege", L"Impersonate a client"},
    {L"SeIncreaseBasePriorityPrivilege", L"Raise a scheduling priority"},
    {L"SeIncreaseQuotaPrivilege", L"Raise quotas"},
    {L"SeLoadDriverPrivilege", L"Load and unload drivers"},
    {L"SeLockMemoryPrivilege", L"Lock pages in memory"},
    {L"SeMachineAccountPrivilege", L"Add computers to the domain"},
    {L"SeProfileSingleProcessPrivilege", L"Profile one process"},
    {L"SeRemoteShutdownPrivilege", L"Shut down from another computer"},
    {L"SeRestorePrivilege", L"Restore files and folders"},
    {L"SeSecurityPrivilege", L"Manage auditing"},
    {L"SeShutdownPrivilege", L"Shut down the system"},
    {L"SeSyncAgentPrivilege", L"Synchronize directory data"},
    {L"SeSystemEnvironmentPrivilege", L"Change firmware settings"},
    {L"SeSystemProfilePrivilege", L"Profile the system"},
    {L"SeSystemtimePrivilege", L"Set the clock"},
    {L"SeTakeOwnershipPrivilege", L"Take ownership of objects"},
    {L"SeTcbPrivilege", L"Act as part of the system"},
    {L"SeUndockPrivilege", L"Undock the computer"},
    {L"SeBatchLogonRight"},
    {L"SeInteractiveLogonRight"},
    {L"SeNetworkLogonRight"},
    {L"SeServiceLogonRight"},
    {L"SeDenyBatchLogonRight"},
    {L"SeDenyInteractiveLogonRight"},
    {L"SeDenyNetworkLogonRight"},
    {L"SeDenyServiceLogonRight"},
};

// What an LSA_HANDLE points to.
struct Policy {
    CComputer computer;
    ACCESS_MASK dwAccess;
};

std::wstring ToText(const LSA_UNICODE_STRING* pus) {
    return pus && pus->Buffer ? std::wstring(pus->Buffer, pus->Length / sizeof(WCHAR)) : L"";
}

const Right* FindRight(const std::wstring& strName) {
    auto it = std::ranges::find_if(
        RIGHTS, [&](const Right& right) { return _wcsicmp(right.pszName, strName.c_str()) == 0; });
    return it == std::end(RIGHTS) ? nullptr : it;
}

NTSTATUS Admit(const Policy* pPolicy, PCWSTR pszFunction, ACCESS_MASK dwNeeded) {
    if (!pPolicy)
        return NT_INVALID_HANDLE;
    if (DWORD dwErr = pPolicy->computer.Admit(pszFunction))
        return dwErr == ERROR_ACCESS_DENIED ? NT_ACCESS_DENIED : NT_SERVER_UNAVAILABLE;
    return (pPolicy->dwAccess & dwNeeded) == dwNeeded ? NT_OK : NT_ACCESS_DENIED;
}

StringList GetRightsOf(const CComputer& computer, PSID pSid) {
    std::wstring strSid = SidToText(pSid);
    StringList names;
    for (const Right& right : RIGHTS) {
        if (std::ranges::count(computer.List(CComputer::HoldersOf(right.pszName)), strSid))
            names.push_back(right.pszName);
    }
    return names;
}

// All of the change, or none of it.
NTSTATUS ChangeRights(const CComputer& computer, PSID pSid, std::span<LSA_UNICODE_STRING> rights, bool fAdd) {
    std::wstring strSid = SidToText(pSid);
    if (strSid.empty() || rights.empty())
        return NT_INVALID_PARAMETER;
    if (!std::ranges::all_of(rights, [](const LSA_UNICODE_STRING& us) { return FindRight(ToText(&us)); }))
        return NT_NO_SUCH_PRIVILEGE;

    for (const LSA_UNICODE_STRING& us : rights) {
        std::wstring strList = CComputer::HoldersOf(ToText(&us));
        StringList holders = computer.List(strList);
        std::erase(holders, strSid);
        if (fAdd)
            holders.push_back(strSid);
        computer.SetList(strList, holders);
    }
    return NT_OK;
}

}  // namespace

STANDIN NTSTATUS WINAPI Standin_LsaOpenPolicy(LSA_UNICODE_STRING* pusSystem, LSA_OBJECT_ATTRIBUTES*,
                                              ACCESS_MASK dwAccess, Policy** ppPolicy) {
    Policy policy{CComputer(ToText(pusSystem).c_str()), dwAccess};
    NTSTATUS status = Admit(&policy, L"LsaOpenPolicy", 0);
    *ppPolicy = status == NT_OK ? new Policy(std::move(policy)) : nullptr;
    return status;
}

STANDIN NTSTATUS WINAPI Standin_LsaClose(Policy* pPolicy) {
    if (!pPolicy)
        return NT_INVALID_HANDLE;
    delete pPolicy;
    return NT_OK;
}

STANDIN NTSTATUS WINAPI Standin_LsaFreeMemory(void* pv) {
    HeapFree(GetProcessHeap(), 0, pv);
    return NT_OK;
}

STANDIN NTSTATUS WINAPI Standin_LsaEnumerateAccountRights(Policy* pPolicy, PSID pSid,
                                                          LSA_UNICODE_STRING** ppRights, ULONG* pnRights) {
    if (NTSTATUS status = Admit(pPolicy, L"LsaEnumerateAccountRights", POLICY_LOOKUP_NAMES))
        return status;
    StringList names = GetRightsOf(pPolicy->computer, pSid);
    if (names.empty())
        return NT_NAME_NOT_FOUND;

    // The names follow one another without terminators, which the LSA does not promise either.
    constexpr size_t MAX_NAME_BYTES = 128;
    CReplyBlock<LSA_UNICODE_STRING> reply(names.size(), names.size() * MAX_NAME_BYTES);
    for (size_t n = 0; n < names.size(); n++) {
        USHORT cb = names[n].size() * sizeof(WCHAR);
        reply.Entries()[n] = {cb, cb, static_cast<PWSTR>(reply.Append(names[n].data(), cb))};
    }
    *ppRights = reply.Entries();
    *pnRights = names.size();
    return NT_OK;
}

STANDIN NTSTATUS WINAPI Standin_LsaEnumerateAccountsWithUserRight(Policy* pPolicy,
                                                                  LSA_UNICODE_STRING* pusRight,
                                                                  PSID** pppHolders, ULONG* pnHolders) {
    if (NTSTATUS status = Admit(pPolicy, L"LsaEnumerateAccountsWithUserRight",
                                POLICY_LOOKUP_NAMES | POLICY_VIEW_LOCAL_INFORMATION))
        return status;
    if (!FindRight(ToText(pusRight)))
        return NT_NO_SUCH_PRIVILEGE;

    StringList holders = pPolicy->computer.List(CComputer::HoldersOf(ToText(pusRight)));
    *pppHolders = MakeSidReply(holders);
    *pnHolders = holders.size();
    return holders.empty() ? NT_NO_MORE_ENTRIES : NT_OK;
}

STANDIN NTSTATUS WINAPI Standin_LsaAddAccountRights(Policy* pPolicy, PSID pSid, LSA_UNICODE_STRING* pRights,
                                                    ULONG nRights) {
    // The LSA has to create its own record of an account that holds nothing yet.
    bool fFirst = pPolicy && GetRightsOf(pPolicy->computer, pSid).empty();
    if (NTSTATUS status = Admit(pPolicy, L"LsaAddAccountRights",
                                POLICY_LOOKUP_NAMES | (fFirst ? POLICY_CREATE_ACCOUNT : 0)))
        return status;
    return ChangeRights(pPolicy->computer, pSid, {pRights, nRights}, true);
}

STANDIN NTSTATUS WINAPI Standin_LsaRemoveAccountRights(Policy* pPolicy, PSID pSid, BOOLEAN fAllRights,
                                                       LSA_UNICODE_STRING* pRights, ULONG nRights) {
    if (NTSTATUS status = Admit(pPolicy, L"LsaRemoveAccountRights", POLICY_LOOKUP_NAMES))
        return status;
    if (fAllRights)
        return NT_INVALID_PARAMETER;  // no program asks for it
    if (GetRightsOf(pPolicy->computer, pSid).empty())
        return NT_NAME_NOT_FOUND;
    return ChangeRights(pPolicy->computer, pSid, {pRights, nRights}, false);
}

STANDIN BOOL WINAPI Standin_LookupPrivilegeDisplayNameW(PCWSTR pszSystem, PCWSTR pszName,
                                                        PWSTR pszDisplayName, DWORD* pcch,
                                                        DWORD* pdwLanguage) {
    if (DWORD dwErr = CComputer(pszSystem).Admit(L"LookupPrivilegeDisplayName"))
        return FailWith(dwErr);
    const Right* pRight = FindRight(pszName);
    if (!pRight || !pRight->pszDisplayName)
        return FailWith(ERROR_NO_SUCH_PRIVILEGE);

    if (!HandOut(pRight->pszDisplayName, pszDisplayName, pcch))
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    *pdwLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    return TRUE;
}
