// Users, local groups and their members: the network management API over the account database.
#include <windows.h>

#include <lm.h>

#include <algorithm>
#include <span>

#include "classlib/text.h"
#include "standin/accountdatabase.h"

namespace {

size_t GetTextBytes(const std::wstring& str) {
    return (str.size() + 1) * sizeof(WCHAR);
}

// Replies with the accounts from nFirst on that fit into cbPreferred bytes, and always with one.
template <class Entry, class Fill>
NET_API_STATUS ReplyWithPage(const std::vector<StoredAccount>& accounts, size_t nFirst, size_t nMost,
                             size_t cbPreferred, Entry** ppEntries, DWORD* pnRead, Fill fill) {
    size_t nEnd = nFirst, cbPage = 0;
    for (; nEnd < accounts.size() && nEnd - nFirst < nMost; nEnd++) {
        size_t cbEntry = sizeof(Entry) + GetTextBytes(accounts[nEnd].strName);
        if (nEnd > nFirst && cbPage + cbEntry > cbPreferred)
            break;
        cbPage += cbEntry;
    }

    CReplyBlock<Entry> reply(nEnd - nFirst, cbPage);
    for (size_t n = nFirst; n < nEnd; n++) {
        const std::wstring& strName = accounts[n].strName;
        fill(reply.Entries()[n - nFirst],
             static_cast<PWSTR>(reply.Append(strName.c_str(), GetTextBytes(strName))), n);
    }
    *ppEntries = reply.Entries();
    *pnRead = nEnd - nFirst;
    return nEnd < accounts.size() ? ERROR_MORE_DATA : NERR_Success;
}

// Each function is supplied at the one level of detail that the programs use.
NET_API_STATUS Admit(const CComputer& computer, PCWSTR pszFunction, DWORD dwLevel, DWORD dwSupplied) {
    return dwLevel == dwSupplied ? computer.Admit(pszFunction) : ERROR_INVALID_LEVEL;
}

// Counts a paged call against the computer's arranged fault, and refuses it once they are used up.
NET_API_STATUS AdmitPage(const CComputer& computer, PCWSTR pszFunction, DWORD dwLevel, DWORD dwSupplied) {
    if (DWORD dwErr = Admit(computer, pszFunction, dwLevel, dwSupplied))
        return dwErr;
    StringList fault = computer.List(PAGING_FAULT_VALUE);
    if (fault.size() < 2)
        return NERR_Success;
    int nLeft = _wtoi(fault[1].c_str());
    if (nLeft <= 0)
        return ERROR_CANCELLED;
    computer.SetList(PAGING_FAULT_VALUE, {fault[0], FormatText(L"%d", nLeft - 1)});
    return NERR_Success;
}

// Where the computer says that the next part starts, after a part from nGiven that ended at nMoved.
size_t HandBack(const CComputer& computer, size_t nGiven, size_t nMoved) {
    StringList fault = computer.List(PAGING_FAULT_VALUE);
    if (fault.empty())
        return nMoved;
    if (fault[0] == L"stays")
        return nGiven;
    if (fault[0] == L"goes back" && nGiven != 0)
        return 0;
    return nMoved;
}

NET_API_STATUS AddAccount(const CComputer& computer, std::wstring_view name, SID_NAME_USE nUse) {
    bool fUser = nUse == SidTypeUser;
    if (name.empty() || name.size() > (fUser ? LM20_UNLEN : GNLEN) ||
        name.find_first_of(L"\"/\\[]:|<>+=;,?*") != name.npos)
        return fUser ? NERR_BadUsername : ERROR_INVALID_NAME;
    if (std::optional<StoredAccount> other = computer.Find(name.data()))
        return other->nUse == SidTypeUser ? NERR_UserExists : ERROR_ALIAS_EXISTS;

    computer.Add(name.data(), nUse);
    return NERR_Success;
}

NET_API_STATUS DeleteAccount(PCWSTR pszFunction, PCWSTR pszServer, PCWSTR pszName, SID_NAME_USE nUse) {
    CComputer computer(pszServer);
    if (DWORD dwErr = computer.Admit(pszFunction))
        return dwErr;

    std::optional<StoredAccount> account = computer.Find(pszName, nUse);
    if (!account)
        return nUse == SidTypeUser ? NERR_UserNotFound : NERR_GroupNotFound;
    if (IsBuiltinSid(account->strSid) || account->strName == L"Administrator" || account->strName == L"Guest")
        return ERROR_SPECIAL_ACCOUNT;

    computer.Remove(*account);
    return NERR_Success;
}

// All of the change, or none of it.
NET_API_STATUS ChangeMembers(bool fAdd, PCWSTR pszServer, PCWSTR pszGroup, DWORD dwLevel, BYTE* pb, DWORD n) {
    CComputer computer(pszServer);
    if (DWORD dwErr =
            Admit(computer, fAdd ? L"NetLocalGroupAddMembers" : L"NetLocalGroupDelMembers", dwLevel, 0))
        return dwErr;
    std::optional<StoredAccount> group = computer.Find(pszGroup, SidTypeAlias);
    if (!group)
        return NERR_GroupNotFound;

    StringList members = computer.List(CComputer::MembersOf(group->strSid));
    for (const auto& member : std::span(reinterpret_cast<LOCALGROUP_MEMBERS_INFO_0*>(pb), n)) {
        std::wstring strSid = SidToText(member.lgrmi0_sid);
        if (strSid.empty())
            return ERROR_NO_SUCH_MEMBER;
        bool fWasMember = std::erase(members, strSid);
        if (fWasMember == fAdd)
            return fAdd ? ERROR_MEMBER_IN_ALIAS : ERROR_MEMBER_NOT_IN_ALIAS;
        if (fAdd)
            members.push_back(strSid);
    }
    computer.SetList(CComputer::MembersOf(group->strSid), members);
    return NERR_Success;
}

}  // namespace

STANDIN NET_API_STATUS WINAPI Standin_NetApiBufferFree(void* pv) {
    HeapFree(GetProcessHeap(), 0, pv);
    return NERR_Success;
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupEnum(PCWSTR pszServer, DWORD dwLevel,
                                                        LOCALGROUP_INFO_0** ppGroups, DWORD cbPreferred,
                                                        DWORD* pnRead, DWORD* pnTotal, DWORD_PTR* pnResume) {
    CComputer computer(pszServer);
    if (DWORD dwErr = AdmitPage(computer, L"NetLocalGroupEnum", dwLevel, 0))
        return dwErr;

    std::vector<StoredAccount> groups = computer.Accounts(SidTypeAlias);
    size_t nFirst = std::min<size_t>(pnResume ? *pnResume : 0, groups.size());
    *pnTotal = groups.size() - nFirst;
    NET_API_STATUS dwErr = ReplyWithPage(groups, nFirst, MAXDWORD, cbPreferred, ppGroups, pnRead,
                                         [&](LOCALGROUP_INFO_0& group, PWSTR pszName, size_t n) {
                                             group.lgrpi0_name = pszName;
                                             if (pnResume)
                                                 *pnResume = n + 1;
                                         });
    if (dwErr == ERROR_MORE_DATA && pnResume)
        *pnResume = HandBack(computer, nFirst, *pnResume);
    return dwErr;
}

STANDIN NET_API_STATUS WINAPI Standin_NetQueryDisplayInformation(PCWSTR pszServer, DWORD dwLevel,
                                                                 DWORD nIndex, DWORD nMost, DWORD cbPreferred,
                                                                 DWORD* pnRead, NET_DISPLAY_USER** ppUsers) {
    CComputer computer(pszServer);
    if (DWORD dwErr = AdmitPage(computer, L"NetQueryDisplayInformation", dwLevel, 1))
        return dwErr;

    NET_API_STATUS dwErr = ReplyWithPage(computer.Accounts(SidTypeUser), nIndex, nMost, cbPreferred, ppUsers,
                                         pnRead, [](NET_DISPLAY_USER& user, PWSTR pszName, size_t n) {
                                             user.usri1_name = pszName;
                                             user.usri1_next_index = n + 1;
                                         });
    if (dwErr == ERROR_MORE_DATA && *pnRead) {
        DWORD& nNext = (*ppUsers)[*pnRead - 1].usri1_next_index;
        nNext = HandBack(computer, nIndex, nNext);
    }
    return dwErr;
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupAdd(PCWSTR pszServer, DWORD dwLevel,
                                                       const LOCALGROUP_INFO_0* pGroup, DWORD*) {
    CComputer computer(pszServer);
    if (DWORD dwErr = Admit(computer, L"NetLocalGroupAdd", dwLevel, 0))
        return dwErr;
    return AddAccount(computer, pGroup->lgrpi0_name, SidTypeAlias);
}

STANDIN NET_API_STATUS WINAPI Standin_NetUserAdd(PCWSTR pszServer, DWORD dwLevel, const USER_INFO_1* pUser,
                                                 DWORD*) {
    CComputer computer(pszServer);
    if (DWORD dwErr = Admit(computer, L"NetUserAdd", dwLevel, 1))
        return dwErr;
    if (pUser->usri1_priv != USER_PRIV_USER)
        return ERROR_INVALID_PARAMETER;

    std::optional<StringList> allowed = computer.ReadList(ALLOWED_PASSWORDS_VALUE);
    if (allowed && !(pUser->usri1_password && std::ranges::count(*allowed, pUser->usri1_password)))
        return NERR_PasswordTooShort;
    return AddAccount(computer, pUser->usri1_name, SidTypeUser);
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupDel(PCWSTR pszServer, PCWSTR pszGroup) {
    return DeleteAccount(L"NetLocalGroupDel", pszServer, pszGroup, SidTypeAlias);
}

STANDIN NET_API_STATUS WINAPI Standin_NetUserDel(PCWSTR pszServer, PCWSTR pszUser) {
    return DeleteAccount(L"NetUserDel", pszServer, pszUser, SidTypeUser);
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupGetMembers(PCWSTR pszServer, PCWSTR pszGroup,
                                                              DWORD dwLevel, PSID** pppMembers,
                                                              DWORD cbPreferred, DWORD* pnRead,
                                                              DWORD* pnTotal, DWORD_PTR*) {
    CComputer computer(pszServer);
    if (DWORD dwErr = Admit(computer, L"NetLocalGroupGetMembers", dwLevel, 0))
        return dwErr;
    if (cbPreferred != MAX_PREFERRED_LENGTH)
        return ERROR_NOT_SUPPORTED;
    std::optional<StoredAccount> group = computer.Find(pszGroup, SidTypeAlias);
    if (!group)
        return NERR_GroupNotFound;

    StringList members = computer.List(CComputer::MembersOf(group->strSid));
    *pppMembers = MakeSidReply(members);
    *pnRead = *pnTotal = members.size();
    return NERR_Success;
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupAddMembers(PCWSTR pszServer, PCWSTR pszGroup,
                                                              DWORD dwLevel, BYTE* pb, DWORD nMembers) {
    return ChangeMembers(true, pszServer, pszGroup, dwLevel, pb, nMembers);
}

STANDIN NET_API_STATUS WINAPI Standin_NetLocalGroupDelMembers(PCWSTR pszServer, PCWSTR pszGroup,
                                                              DWORD dwLevel, BYTE* pb, DWORD nMembers) {
    return ChangeMembers(false, pszServer, pszGroup, dwLevel, pb, nMembers);
}
