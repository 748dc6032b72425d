#include "standin/services.h"
#include "tests/dolvary/fixture.h"
#include "tests/support/keys.h"

namespace {

constexpr WCHAR RECONFIGURED[] = L"Service reconfiguration sucessful.";

void SetRecovery(PCWSTR pszName, DWORD dwResetPeriod, const std::wstring& strText,
                 std::vector<SC_ACTION> actions) {
    Ensure(CServiceCtrl(Manager(), TRUE, pszName, SERVICE_ALL_ACCESS)
               .ConfigureFailureActions(dwResetPeriod, strText.c_str(), strText.c_str(), actions),
           L"set the failure actions");
}

// Every setting of a service, one a line.
Strings Describe(PCWSTR pszName) {
    CServiceCtrl service(Manager(), TRUE, pszName, SERVICE_QUERY_CONFIG);
    const QUERY_SERVICE_CONFIGW& config = *service.QueryConfig();
    PCWSTR pszDescription = service.QueryDescription();
    std::wstring strDependencies;
    for (PCWSTR psz = config.lpDependencies; *psz; psz += wcslen(psz) + 1)
        strDependencies += FormatText(L"[%s]", psz);
    return {config.lpDisplayName,
            pszDescription ? pszDescription : L"",
            config.lpBinaryPathName,
            FormatText(L"%x %u %u", config.dwServiceType, config.dwStartType, config.dwErrorControl),
            config.lpLoadOrderGroup,
            strDependencies,
            config.lpServiceStartName,
            DescribeRecovery(pszName)};
}

void SetGroupOrder(const Strings& groups) {
    SetTestText(CreateTestKey(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder"),
                L"List", JoinMultiString(groups), REG_MULTI_SZ);
}

}  // namespace

SYSTEM_TEST("an unedited Reconfigure changes nothing, and an edit changes only itself") {
    std::wstring strLong(2000, L'd'), strPath = L"C:\\long.exe " + std::wstring(700, L'p');
    Install(L"Large", {.pszDescription = strLong.c_str(),
                       .dwServiceType = SERVICE_WIN32_SHARE_PROCESS,
                       .pszBinaryPathName = strPath.c_str(),
                       .pszLoadOrderGroup = L"Unlisted",
                       .pszDependencies = L"With, comma\0+Group\0",
                       .pszServiceStartName = L".\\Somebody"});
    SetRecovery(
        L"Large", INFINITE, std::wstring(600, L'm'),
        {{SC_ACTION_RESTART, 1}, {SC_ACTION_TYPE(4), 2}, {SC_ACTION_NONE, 3}, {SC_ACTION_RUN_COMMAND, 4}});
    Install(L"Restarting");
    SetRecovery(L"Restarting", 60, L"", {{SC_ACTION_RESTART, 10}});
    Install(L"Plain");
    Install(L"Driver", {.dwServiceType = SERVICE_KERNEL_DRIVER, .dwStartType = SERVICE_SYSTEM_START});

    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    for (PCWSTR pszName : {L"Driver", L"Plain", L"Restarting", L"Large"}) {
        Strings before = Describe(pszName);
        dialog.Type(IDC_NAME, pszName);
        CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
        CHECK(Describe(pszName) == before);
    }
    CHECK(dialog.Text(IDC_DESCRIPTION) == strLong);
    CHECK(dialog.Text(IDC_DEPENDENCIES) == L"With, comma,+Group");

    Strings expected = Describe(L"Large");
    dialog.Type(IDC_DESCRIPTION, expected[1] += L'!');
    dialog.Type(IDC_PATHNAME, expected[2] += L'!');
    dialog.Type(IDC_FIRST_DELAY, L"9");
    expected[7].replace(expected[7].find(L"|1:1,"), 5, L"|1:9,");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
    CHECK(Describe(L"Large") == expected);

    dialog.Type(IDC_NAME, L"Restarting");
    dialog.Type(IDC_RESET_PERIOD, L"120");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
    CHECK(DescribeRecovery(L"Restarting") == L"120|||1:10,");

    dialog.Type(IDC_NAME, L"Driver");
    dialog.Select(IDC_ERROR_CONTROL, L"Critical");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
    CHECK(Describe(L"Driver")[3] == L"1 1 3");
}

SYSTEM_TEST("recovery settings that cannot be read are not replaced by another service's") {
    Install(L"Healthy");
    SetRecovery(L"Healthy", 60, L"healthy", {{SC_ACTION_RESTART, 10}});
    Install(L"Damaged");
    SetRecovery(L"Damaged", 5, L"own", {{SC_ACTION_REBOOT, 20}});
    CAutoRegKey hkey;
    RegOpenKeyW(HKEY_LOCAL_MACHINE, (SERVICES_KEY + L"Damaged"s).c_str(), hkey.Receive());
    std::vector<BYTE> intact = ReadTestValue(hkey, FAILURE_ACTIONS_VALUE);
    SetTestValue(hkey, FAILURE_ACTIONS_VALUE, REG_BINARY, {intact.data(), 1});

    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    dialog.Type(IDC_NAME, L"Healthy");
    dialog.Type(IDC_NAME, L"Damaged");
    CHECK(dialog.Text(IDC_FIRST_ACTION) == L"None");
    CHECK(dialog.Text(IDC_FIRST_DELAY) == L"");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
    dialog.Type(IDC_RESET_PERIOD, L"7");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == L"Service reconfiguration failed.");
    CHECK(DescribeRecovery(L"Damaged") == L"unreadable");

    SetTestValue(hkey, FAILURE_ACTIONS_VALUE, REG_BINARY, intact);
    CHECK(DescribeRecovery(L"Damaged") == L"5|own|own|2:20,");
}

SYSTEM_TEST("a shown service is the template for a new one, and empty fields change nothing") {
    SetGroupOrder({L"Network", L"Base"});
    Install(L"Model", {.pszDescription = L"A model",
                       .dwServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                       .pszBinaryPathName = L"C:\\model.exe",
                       .pszLoadOrderGroup = L"Net"});
    Install(L"Plain");

    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    dialog.Type(IDC_NAME, L"Model");
    CHECK(dialog.Text(IDC_GROUP) == L"Net");
    CHECK(dialog.Text(IDC_SERVICE_TYPE) == L"Own process");
    CHECK(dialog.Text(IDC_START_TYPE) == L"Demand");
    CHECK(dialog.IsChecked(IDC_INTERACTIVE));

    dialog.Type(IDC_NAME, L"Copy");
    dialog.Type(IDC_DISPLAY_NAME, L"A copy");
    dialog.Type(IDC_DEPENDENCIES, L"Model,,Plain,");
    REQUIRE(dolvary.Answer(IDC_CREATE) == L"Service creation sucessful.");
    Strings expected{L"A copy", L"A model",        L"C:\\model.exe", L"110 3 1",
                     L"Net",    L"[Model][Plain]", L"LocalSystem",   L"0|||0:0,0:0,0:0,"};
    CHECK(Describe(L"Copy") == expected);
    CHECK(dialog.Text(IDC_DEPENDENCIES) == L"Model,Plain");

    dialog.Check(IDC_INTERACTIVE, false);
    dialog.Select(IDC_START_TYPE, L"Disabled");
    dialog.Select(IDC_GROUP, expected[4] = L"Base");
    dialog.Type(IDC_DESCRIPTION, expected[1] = L"");
    dialog.Type(IDC_ACCOUNT, expected[6] = L".\\Somebody");
    dialog.Type(IDC_PASSWORD, L"secret");
    expected[3] = L"10 4 1";
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
    CHECK(Describe(L"Copy") == expected);
    CHECK(dialog.Text(IDC_PASSWORD) == L"");
    CHECK(dialog.Items(IDC_GROUP) == Strings{L"(none)", L"Base", L"Network"});

    for (PCWSTR pszAccount : {L"", L"localSYSTEM"}) {
        dialog.Select(IDC_GROUP, L"(none)");
        dialog.Type(IDC_DEPENDENCIES, L"");
        dialog.Type(IDC_ACCOUNT, pszAccount);
        CHECK(dolvary.Answer(IDC_RECONFIGURE) == RECONFIGURED);
        CHECK(Describe(L"Copy") == expected);
    }
}
