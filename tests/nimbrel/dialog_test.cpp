/*
 * Judges the logger by what it leaves behind: the message table inside its program file, and the
 * records in the Application log after a run through its dialog. DescribeEvents turns the log into
 * a list of lines, so that a whole run is compared at once. The system tests read the log only
 * after the dialog is closed and the program has exited, because the closing event is part of what
 * they expect. The failure test changes the source's registry keys between button presses, so its
 * steps depend on their order.
 */
#include "corvanel/eventrecord.h"
#include "nimbrel/resource.h"
#include "tests/halvestre/tables.h"
#include "tests/nimbrel/logs.h"
#include "tests/support/test.h"

namespace {

// Each event as "source type category id", and its strings in brackets.
Strings DescribeEvents() {
    Strings events;
    for (const Bytes& bytes : ReadApplicationLog()) {
        EventRecord record = ParseRecord(bytes);
        events.push_back(FormatText(L"%s %u %u %u", record.strSource.c_str(), record.wType, record.wCategory,
                                    record.dwEventID));
        // An event without strings gets no brackets at all, while one empty string shows as " []".
        for (const std::wstring& str : record.inserts)
            events.back() += L" [" + str + L"]";
    }
    return events;
}

void DenyEveryone(HKEY hkey) {
    ACL acl;
    SECURITY_DESCRIPTOR sd;
    // A list with no entries grants access to nobody, whereas a null list would grant it to
    // everybody. The bare header is room enough. The descriptor only points at the list, so both
    // must live until the key's security is set.
    InitializeAcl(&acl, sizeof acl, ACL_REVISION);
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
    REQUIRE(RegSetKeySecurity(hkey, DACL_SECURITY_INFORMATION, &sd) == NO_ERROR);
}

}  // namespace

TEST_CASE("the program file carries the message table, byte for byte") {
    CAutoModule hModule(
        LoadLibraryExW(ProductPath(L"Nimbrel.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    HRSRC hResource = FindResourceExW(hModule, RT_MESSAGETABLE, MAKEINTRESOURCEW(1), 1033);
    // The size has to be settled first, since the comparison below reads 340 bytes through a raw
    // pointer.
    REQUIRE(SizeofResource(hModule, hResource) == 340);
    auto pb = static_cast<const BYTE*>(LockResource(LoadResource(hModule, hResource)));
    CHECK(Bytes(pb, pb + 340) ==
          BuildTable({{1, {L"Application execution status\r\n", L"Application event\r\n"}},
                      {100,
                       {L"Application started.\r\n", L"Application stopped.\r\n",
                        L"Application generated error code %1: \"%%%1\"\r\n"}}}));
}

SYSTEM_TEST("the logger reports its start, the codes typed, and its end") {
    CProgram logger(StandinPath(L"Nimbrel.exe"));
    CWindow dialog = logger.Dialog(L"Nimbrel");
    // The expected list shows what becomes of each code: the empty one is still reported, with an
    // empty string, and of ten digits typed only nine arrive, "123456789".
    for (PCWSTR pszCode : {L"", L"1234567890", L"5"}) {
        dialog.Type(IDC_ERROR_CODE, pszCode);
        dialog.Press(IDC_SIMULATE);
    }
    dialog.Screenshot(L"nimbrel");
    dialog.Close();
    CHECK(logger.WaitForExit() == 0);
    CHECK(DescribeEvents() == Strings{L"Nimbrel 4 1 100", L"Nimbrel 1 2 102 []",
                                      L"Nimbrel 1 2 102 [123456789]", L"Nimbrel 1 2 102 [5]",
                                      L"Nimbrel 4 1 101"});
}

SYSTEM_TEST("after a failed report, removal or installation the logger goes on and reports its end") {
    CreateTestKey(HKEY_LOCAL_MACHINE, GetSourceKey(L"Nimbrel", L"Security"));  // no program may report there
    CProgram logger(StandinPath(L"Nimbrel.exe"));
    CWindow dialog = logger.Dialog();
    auto failureOf = [&](int nButton) {
        dialog.Press(nButton);
        return logger.AnswerBox().strText;
    };

    CHECK(Contains(failureOf(IDC_SIMULATE), L" : g_EventLog.ReportEventW(0x0001, "));
    // From here reports can succeed again. The start event, 100, fell into the time before and is
    // missing from the final list, but the end event, 101, gets through.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, GetSourceKey(L"Nimbrel", L"Security").c_str());
    CHECK(failureOf(IDC_REMOVE).ends_with(L" : g_EventLog.Uninstall()"));
    // The key has to appear after the removal check, which relies on there being nothing to
    // remove.
    DenyEveryone(CreateTestKey(HKEY_LOCAL_MACHINE, GetSourceKey(L"Nimbrel")));
    CHECK(Contains(failureOf(IDC_INSTALL), L" : g_EventLog.Install( 0x0004 | 0x0001, "));

    dialog.Close();
    CHECK(logger.WaitForExit() == 0);
    CHECK(DescribeEvents() == Strings{L"Nimbrel 4 1 101"});
}
