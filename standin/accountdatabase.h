// One computer's users, local groups, members and rights, as lists of strings in its registry key.
// SIDs are kept in their string form.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "classlib/autoclose.h"
#include "standin/accountscript.h"

using StringList = std::vector<std::wstring>;

struct StoredAccount {
    std::wstring strName;
    std::wstring strSid;
    std::wstring strDomain;
    SID_NAME_USE nUse;  // SidTypeUser or SidTypeAlias
};

class CComputer {
public:
    // This computer starts with a few accounts, as a fresh installation does.
    explicit CComputer(PCWSTR pszName);

    // Every computer that can be reached.
    static StringList ListNames();

    const std::wstring& Name() const { return m_strName; }

    // NO_ERROR, or why a function gets no answer from this computer.
    DWORD Admit(PCWSTR pszFunction) const;

    std::optional<StringList> ReadList(const std::wstring& strValue) const;
    StringList List(const std::wstring& strValue) const { return ReadList(strValue).value_or(StringList()); }
    void SetList(const std::wstring& strValue, const StringList& list) const;
    void DeleteList(const std::wstring& strValue) const;

    static std::wstring MembersOf(const std::wstring& strGroupSid) { return L"Members of " + strGroupSid; }
    static std::wstring HoldersOf(const std::wstring& strRight) { return L"Holders of " + strRight; }

    // Those of one kind, or all.
    std::vector<StoredAccount> Accounts(std::optional<SID_NAME_USE> nUse = std::nullopt) const;
    std::optional<StoredAccount> Find(PCWSTR pszName, std::optional<SID_NAME_USE> nUse = std::nullopt) const;

    // Makes up a SID unless one is given, and returns it.
    std::wstring Add(const std::wstring& strName, SID_NAME_USE nUse, std::wstring strSid = L"") const;

    // The account leaves its groups, but its SID keeps its rights.
    void Remove(const StoredAccount& account) const;

private:
    void Install() const;

    std::wstring m_strName;
    CAutoRegKey m_hkey;
};

bool IsBuiltinSid(const std::wstring& strSid);

// Empty for an invalid SID.
std::wstring SidToText(PSID pSid);
std::vector<BYTE> SidFromText(const std::wstring& strSid);

// Copies a lookup's text, and leaves in *pcch its length or, when it does not fit, the room that it needs.
bool HandOut(const std::wstring& str, PWSTR psz, DWORD* pcch);

// A reply that its receiver frees in one call: an array of T, then what the entries point to.
template <class T>
class CReplyBlock {
public:
    CReplyBlock(size_t nEntries, size_t cbData)
        : m_pEntries(
              static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, nEntries * sizeof(T) + cbData))),
          m_pbNext(reinterpret_cast<BYTE*>(m_pEntries + nEntries)) {}

    T* Entries() const { return m_pEntries; }

    void* Append(const void* pv, size_t cb) { return memcpy(std::exchange(m_pbNext, m_pbNext + cb), pv, cb); }

private:
    T* m_pEntries;
    BYTE* m_pbNext;
};

// Such a block of SID pointers; null for none.
PSID* MakeSidReply(const StringList& sids);
