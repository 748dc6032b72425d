/*
 * Checks the event source class against the real registry and the real Application log. The first
 * test installs and removes sources and reads the values back through DescribeRegistration, each
 * step building on what the previous one left in the key. The second sends reports that should
 * fail and reports that should arrive, then takes the raw records apart to compare their data and
 * user.
 */
#include "nimbrel/eventlog.h"

#include "tests/nimbrel/logs.h"
#include "tests/support/test.h"

namespace {

// Each value as "name=content", sorted by name. A text has to be expandable and terminated.
Strings DescribeRegistration(const std::wstring& strSource) {
    // The result of opening is not looked at: with no key every query fails and the list comes
    // back empty, which is how the test sees that a registration is gone.
    CAutoRegKey hkey;
    RegOpenKeyW(HKEY_LOCAL_MACHINE, GetSourceKey(strSource).c_str(), hkey.Receive());
    Strings values;
    for (PCWSTR pszName : {L"CategoryCount", L"CategoryMessageFile", L"EventMessageFile",
                           L"ParameterMessageFile", L"TypesSupported"}) {
        RegistryValue value;
        if (QueryRegistryValue(hkey, pszName, value) != NO_ERROR)
            continue;
        CByteView data(value.data);
        if (value.dwType == REG_DWORD) {
            values.push_back(FormatText(L"%s=%u", pszName, data.Read<DWORD>().value()));
        } else {
            CHECK(value.dwType == REG_EXPAND_SZ);
            // The size in bytes must include exactly one terminator: "c.dll" has 5 characters and
            // takes 12 bytes.
            CHECK(data.Size() == (data.ReadText().size() + 1) * sizeof(WCHAR));
            // The parentheses build a string first, as two plain pointers cannot be added.
            values.push_back(pszName + (L"=" + data.ReadText()));
        }
    }
    return values;
}

}  // namespace

SYSTEM_TEST("a registration holds the values given, keeps older ones, and is removed once") {
    const std::wstring SELF = GetModulePath();
    CEventLog log(L"Source");
    // An audit type has none of the three accepted bits: 8 & (4 | 2 | 1) is 0.
    CHECK(Contains(CatchFailure([&] { log.Install(EVENTLOG_AUDIT_SUCCESS); }),
                   L"0 != (dwTypesSupported & (EVENTLOG_INFORMATION_TYPE | EVENTLOG_WARNING_TYPE | "
                   L"EVENTLOG_ERROR_TYPE))"));
    // The refused installation has left nothing to remove.
    CHECK(!log.Uninstall());

    CHECK(log.Install(EVENTLOG_WARNING_TYPE, L"%SystemRoot%\\a.dll;b.dll"));
    CHECK(DescribeRegistration(L"Source") == Strings{L"EventMessageFile=%SystemRoot%\\a.dll;b.dll",
                                                     L"ParameterMessageFile=" + SELF, L"TypesSupported=2"});
    CHECK(log.Install(5, nullptr, nullptr, 3, L"c.dll"));
    // This call names no categories, so the count 3 and c.dll from the call before stay. The other
    // values are written anew: the types go from 5 to 1, and the event file, given as null both
    // times, is the test's own module.
    CHECK(log.Install(1, nullptr, L"p.dll"));
    CHECK(DescribeRegistration(L"Source") == Strings{L"CategoryCount=3", L"CategoryMessageFile=c.dll",
                                                     L"EventMessageFile=" + SELF,
                                                     L"ParameterMessageFile=p.dll", L"TypesSupported=1"});
    CHECK(log.Uninstall());
    CHECK(DescribeRegistration(L"Source").empty());

    // A name that is too long, or empty, must not reach the key that is left of it.
    const std::wstring LONGEST(204, L'n'), TOO_LONG = LONGEST + L'n';
    // The limit lies between 204 characters, which are accepted, and 205, which are not.
    CHECK(CEventLog(LONGEST.c_str()).Install(1));
    for (PCWSTR pszName : {TOO_LONG.c_str(), L""}) {
        CHECK(!CEventLog(pszName).Install(2));
        CHECK(!CEventLog(pszName).Uninstall());
    }
    // The refused calls asked for type 2, so a 1 here proves that they did not touch this key.
    // Without categories the list has three entries, and the types come last, at index 2.
    CHECK(DescribeRegistration(LONGEST).at(2) == L"TypesSupported=1");
}

SYSTEM_TEST("a report carries its user and data, and fails without a source handle or a token") {
    CEventLog log(L"Source");
    CreateTestKey(HKEY_LOCAL_MACHINE, GetSourceKey(L"Source", L"Security"));  // no program may report there
    CHECK(!log.ReportEventW(EVENTLOG_ERROR_TYPE, 0, 1));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, GetSourceKey(L"Source", L"Security").c_str());

    // The thread is not impersonating anybody yet, so it has no token of its own to take a user
    // from.
    CHECK(!log.ReportEventW(EVENTLOG_ERROR_TYPE, 0, 2, CEventLog::REUSER_THREAD));
    CHECK(ReadApplicationLog().empty());

    char szData[] = "data";
    // Four bytes leave out the terminator of szData.
    CHECK(
        log.ReportEventW(EVENTLOG_ERROR_TYPE, 0, 3, CEventLog::REUSER_NOTAPPLICABLE, 0, nullptr, 4, szData));
    CHECK(log.ReportEventW(EVENTLOG_ERROR_TYPE, 0, 4, CEventLog::REUSER_PROCESS));
    // This gives the thread a copy of the process token, so the request that failed above now
    // succeeds, and with the same user as the process.
    REQUIRE(ImpersonateSelf(SecurityImpersonation));
    CHECK(log.ReportEventW(EVENTLOG_ERROR_TYPE, 0, 5, CEventLog::REUSER_THREAD));
    RevertToSelf();

    auto records = ReadApplicationLog();
    // The records are indexed below: 0 has data and no user, 1 the user of the process, 2 that of
    // the thread.
    REQUIRE(records.size() == 3);
    // Reads the fixed head of a record. The offsets in it count from the start of that record.
    auto header = [&](int n) { return CByteView(records[n]).Read<EVENTLOGRECORD>().value(); };
    CHECK(header(0).UserSidLength == 0);
    CHECK(CByteView(records[0]).Slice(header(0).DataOffset, header(0).DataLength)->ReadText<char>() ==
          "data");

    CAutoHandle hToken;
    std::vector<BYTE> user(256);
    DWORD cb;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, hToken.Receive()));
    // The SID lies in the same buffer, behind the structure that points to it, so the vector has
    // to outlive the comparisons.
    REQUIRE(GetTokenInformation(hToken, TokenUser, user.data(), user.size(), &cb));
    for (int n : {1, 2})
        CHECK(EqualSid(&records[n][header(n).UserSidOffset],
                       reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
}
