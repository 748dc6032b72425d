#include "tests/dolvary/fixture.h"
#include "tests/dolvary/recordingservice.h"
#include "tests/support/acleditor.h"
#include "tests/support/keys.h"

namespace {

using IDs = std::vector<int>;

const IDs EDITING{IDC_CREATE, IDC_RECONFIGURE, IDC_REMOVE, IDC_SECURITY};
const IDs EXECUTION{IDC_START_PARAMS, IDC_START,        IDC_STOP,      IDC_PAUSE,         IDC_CONTINUE,
                    IDC_INTERROGATE,  IDC_PARAM_CHANGE, IDC_USER_CODE, IDC_SEND_USER_CODE};

bool Shows(const Dolvary& dolvary, const std::wstring& strState, const IDs& enabled) {
    dolvary.WaitForStatus(L": " + strState + L" (");
    return Eventually([&] { return dolvary.Enabled(EXECUTION) == enabled; });
}

std::wstring LastHeard() {
    CAutoRegKey hkey;
    RegOpenKeyW(HKEY_LOCAL_MACHINE, RECORDING_KEY, hkey.Receive());
    return ReadTestText(hkey, RECORDING_VALUE);
}

}  // namespace

SYSTEM_TEST("the time service is created, run, reconfigured and removed") {
    constexpr WCHAR NAME[] = L"Larkspire Time";
    const IDs STOPPED{IDC_START_PARAMS, IDC_START, IDC_INTERROGATE};
    const IDs RUNNING{IDC_STOP,         IDC_PAUSE,     IDC_INTERROGATE,
                      IDC_PARAM_CHANGE, IDC_USER_CODE, IDC_SEND_USER_CODE};
    const IDs PAUSED{IDC_STOP,         IDC_CONTINUE,  IDC_INTERROGATE,
                     IDC_PARAM_CHANGE, IDC_USER_CODE, IDC_SEND_USER_CODE};
    std::wstring strProgram = CopyToFolder(ProductPath(L"Zembrook.exe"), L"C:\\Larkspire Suite");

    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    dialog.Type(IDC_NAME, NAME);
    CHECK(dolvary.Enabled(EDITING) == IDs{IDC_CREATE});
    CHECK(dolvary.Enabled(EXECUTION).empty());

    dialog.Press(IDC_BROWSE);
    dolvary.program.PickFile(L"Select Service", strProgram);
    CHECK(dialog.WaitForText(IDC_PATHNAME, L"Zembrook") == L'"' + strProgram + L'"');
    dialog.Type(IDC_PATHNAME, dialog.Text(IDC_PATHNAME) + L" /service");
    dialog.Type(IDC_DISPLAY_NAME, L"Larkspire Time Service");
    dialog.Type(IDC_DESCRIPTION, L"Tells the time to whoever asks");
    dialog.Select(IDC_SERVICE_TYPE, L"Own process");
    dialog.Select(IDC_START_TYPE, L"Demand");
    dialog.Select(IDC_GROUP, L"(none)");
    REQUIRE(dolvary.Answer(IDC_CREATE) == L"Service creation sucessful.");
    CHECK(dolvary.Enabled(EDITING) == IDs{IDC_RECONFIGURE, IDC_REMOVE, IDC_SECURITY});
    CHECK(dialog.Text(IDC_DESCRIPTION) == L"Tells the time to whoever asks");
    CHECK(DescribeRecovery(NAME) == L"0|||0:0,0:0,0:0,");
    CHECK(Shows(dolvary, L"Stopped", STOPPED));

    dialog.Select(IDC_FIRST_ACTION, L"Restart");
    dialog.Type(IDC_FIRST_DELAY, L"5000");
    dialog.Select(IDC_SUBSEQUENT_ACTION, L"Run Cmd");
    dialog.Type(IDC_RESET_PERIOD, L"86400");
    dialog.Type(IDC_RUN_COMMAND, L"notify.exe");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == L"Service reconfiguration sucessful.");
    CHECK(DescribeRecovery(NAME) == L"86400||notify.exe|1:5000,0:0,3:0,");

    dialog.Type(IDC_START_PARAMS, L"one two");
    dialog.Press(IDC_START);
    CHECK(Shows(dolvary, L"Running", RUNNING));
    dialog.Press(IDC_PAUSE);
    CHECK(Shows(dolvary, L"Paused", PAUSED));
    dialog.Press(IDC_CONTINUE);
    CHECK(Shows(dolvary, L"Running", RUNNING));
    dialog.Screenshot(L"dolvary");

    dialog.Type(IDC_NAME, NAME);
    dolvary.WaitForStatus(L"1: ");
    CHECK(dialog.Items(IDC_STATUS).at(0) == L"0: Running (ChkPt=0, WtHnt=0), WErr=0, SErr=0");

    dialog.BeginPress(IDC_SEND_USER_CODE);
    CHECK(CTestService(NAME).AnswerBox().strText == L"In HandlerEx processing user-defined code.");
    dialog.Press(IDC_STOP);
    CHECK(Shows(dolvary, L"Stopped", STOPPED));

    CHECK(dolvary.Answer(IDC_REMOVE) == L"Service was removed successfully.");
    CHECK(Eventually([&] { return !CTestService::IsInstalled(NAME); }));
}

SYSTEM_TEST("parameters and controls reach a service, and its dependents keep it from stopping") {
    Install(L"Base");
    Install(L"Middle", {.pszDisplayName = L"The middle", .pszDependencies = L"Base\0"});
    Install(L"Top", {.pszDisplayName = L"The top", .pszDependencies = L"Middle\0"});
    Install(L"Idle", {.pszDependencies = L"Base\0"});
    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    auto start = [&](PCWSTR pszName, const std::wstring& strParams) {
        dialog.Type(IDC_NAME, pszName);
        dialog.Type(IDC_START_PARAMS, strParams);
        dialog.Press(IDC_START);
        CTestService(pszName).WaitForState(SERVICE_RUNNING);
        return LastHeard();
    };
    std::wstring strLong(400, L'x');
    CHECK(start(L"Base", L"") == L"start");
    CHECK(start(L"Middle", L" one \"two words\"") == L"start[one][two words]");
    CHECK(start(L"Top", strLong) == L"start[" + strLong + L"]");

    dialog.Type(IDC_NAME, L"Base");
    CHECK(!dialog.IsEnabled(IDC_PAUSE));
    dialog.Type(IDC_USER_CODE, L"255");
    dialog.Press(IDC_SEND_USER_CODE);
    CHECK(LastHeard() == L"control 255");
    dialog.Press(IDC_INTERROGATE);
    CHECK(LastHeard() == L"control 4");
    dialog.Press(IDC_PARAM_CHANGE);
    CHECK(LastHeard() == L"control 6");

    dialog.Press(IDC_STOP);
    MessageBoxText box = dolvary.program.AnswerBox();
    CHECK(box.strCaption == L"Dolvary");
    CHECK(box.strText ==
          L"The service can't be stopped because these services depend on it:\nThe top\nThe middle\n");
    CHECK(LastHeard() == L"control 6");
}

SYSTEM_TEST("a status line shows the checkpoint, the wait hint and both exit codes, each in its place") {
    Install(L"Coded");
    CAutoHandle hMayStop(CreateEventW(nullptr, TRUE, FALSE, MAY_STOP_EVENT));
    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    auto lastStatus = [&] {  // without the line's number
        std::wstring strLine = dialog.Items(IDC_STATUS).back();
        return strLine.substr(strLine.find(L": ") + 2);
    };
    dialog.Type(IDC_NAME, L"Coded");
    dialog.Press(IDC_START);
    dolvary.WaitForStatus(L": Running (");

    dialog.Type(IDC_USER_CODE, std::to_wstring(STOP_WITH_CODES));
    dialog.Press(IDC_SEND_USER_CODE);
    dolvary.WaitForStatus(L": Stop pending (");
    CHECK(lastStatus() == L"Stop pending (ChkPt=3, WtHnt=7000), WErr=0, SErr=0");

    SetEvent(hMayStop);
    dolvary.WaitForStatus(L": Stopped (");
    CHECK(lastStatus() == L"Stopped (ChkPt=0, WtHnt=0), WErr=1066, SErr=4242");
}

SYSTEM_TEST("the editor shows and changes a service's permissions") {
    Install(L"Guarded", {.pszDisplayName = L"A guarded service"});
    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    dialog.Type(IDC_NAME, L"Guarded");

    // The service is not opened for auditing.
    ScriptAclEditor(SACL_SECURITY_INFORMATION, L"S:(AU;SA;0x10;;;WD)", SACL_SECURITY_INFORMATION);
    dialog.Press(IDC_SECURITY);
    EditorRecord record = WaitForAclEditor();
    CHECK(record.hrRead == E_FAIL);
    CHECK(record.hrApply == E_FAIL);
    CHECK(record.szObjectName == L"A guarded service"s);
    CHECK(record.dwFlags == 0x653);
    CHECK(record.nRights == 14);
    CHECK(ListRights(record).at(7) == L"Pause & Continue=40");
    CHECK(record.mapping.GenericRead == 0x2008D);
    CHECK(record.mapping.GenericExecute == 0x20170);

    ScriptAclEditor(DACL_SECURITY_INFORMATION, L"D:(A;;0x60005;;;WD)");
    dialog.Press(IDC_SECURITY);
    record = WaitForAclEditor();
    CHECK(Contains(record.szDescriptor, L";BA)"));
    CHECK(record.hrApply == S_OK);
    CHECK(dolvary.Answer(IDC_REMOVE) == L"Service could not be removed.");
    CHECK(dolvary.Answer(IDC_RECONFIGURE) == L"Service reconfiguration failed.");

    // "Query Status" alone shows the state, but not the configuration.
    ScriptAclEditor(DACL_SECURITY_INFORMATION, L"D:(A;;0x4;;;WD)");
    dialog.Press(IDC_SECURITY);
    CHECK(!Contains(WaitForAclEditor().szDescriptor, L";BA)"));
    dialog.Type(IDC_NAME, L"Guarded");
    CHECK(dolvary.Enabled(EDITING) == IDs{IDC_CREATE});
    dolvary.WaitForStatus(L"Stopped");
    CHECK(dolvary.Answer(IDC_CREATE) == L"Service creation failed.");
}

SYSTEM_TEST("the keyboard works on after Start and Stop, which have the focus when clicked, go out of use") {
    Install(L"Keyed");
    Dolvary dolvary;
    const CWindow& dialog = dolvary.dialog;
    dialog.Type(IDC_NAME, L"Keyed");
    for (auto [nID, pszState] : {std::pair{IDC_START, L"Running"}, {IDC_STOP, L"Stopped"}}) {
        dialog.Press(nID);
        dolvary.WaitForStatus(L": "s + pszState + L" (");
        WaitUntil(L"the button is out of use", [&] { return !dialog.IsEnabled(nID); });
        CHECK(dialog.FocusedControl() != 0);
    }
    dialog.PressKeys({VK_ESCAPE});
    CHECK(dolvary.program.WaitForExit() == 0);
}
