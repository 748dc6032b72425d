#include "tests/support/service.h"
#include "classlib/edge.h"
#include "tests/support/test.h"
#include "tests/zembrook/timeclient.h"

namespace {

const std::wstring ZEMBROOK = ProductPath(L"Zembrook.exe");

LONGLONG ToSeconds(const SYSTEMTIME& st) {
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return (LONGLONG{ft.dwHighDateTime} << 32 | ft.dwLowDateTime) / 10'000'000;
}

bool TellsTheTime() {
    SYSTEMTIME stBefore, st, stAfter;
    GetSystemTime(&stBefore);
    bool fRead = ReadTime(ConnectToTimePipe(), st);
    GetSystemTime(&stAfter);
    return fRead && ToSeconds(stBefore) <= ToSeconds(st) && ToSeconds(st) <= ToSeconds(stAfter);
}

DWORD TryToConnect() {
    return ErrorOf(
        CAutoFile(CreateFileW(TIME_PIPE, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)).IsValid());
}

}  // namespace

SYSTEM_TEST("the service lives its whole life from a folder with a blank in its name") {
    std::wstring strPath = CopyToFolder(ZEMBROOK, L"C:\\Time Service");
    CHECK(CProgram(strPath, L"-INSTALL").WaitForExit() == 0);
    {
        CTestService service(TIME_SERVICE);
        CHECK(service.ImagePath() == L"\"C:\\Time Service\\Zembrook.exe\" /service");
        CHECK(service.Description() == L"Sample Time Service from Larkspire Book");

        service.Start();
        CHECK(service.Status().dwControlsAccepted == (SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE));
        CHECK(TellsTheTime());
        service.Control(SERVICE_CONTROL_INTERROGATE, SERVICE_RUNNING);

        service.Control(SERVICE_CONTROL_PAUSE, SERVICE_PAUSED);
        CHECK(TryToConnect() == ERROR_FILE_NOT_FOUND);
        service.Control(SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING);
        CHECK(TellsTheTime());

        SERVICE_STATUS status;
        CBackground sender([&] { ControlService(service.Handle(), 128, &status); });
        MessageBoxText box = service.AnswerBox();
        sender.Join();
        CHECK(box.strCaption == TIME_SERVICE);
        CHECK(box.strText == L"In HandlerEx processing user-defined code.");

        CAutoHandle hProcess(OpenProcess(SYNCHRONIZE, FALSE, service.Status().dwProcessId));
        service.Stop();
        CHECK(service.Status().dwWin32ExitCode == NO_ERROR);
        CHECK(WaitForSingleObject(hProcess, PATIENCE_MS) == WAIT_OBJECT_0);
    }
    CHECK(CProgram(strPath, L"/remove").WaitForExit() == 0);
    CHECK(Eventually([] { return !CTestService::IsInstalled(TIME_SERVICE); }));
}

SYSTEM_TEST("the command line shows its usage and reports failures in the exit code") {
    CProgram usage(ZEMBROOK);
    MessageBoxText box = usage.AnswerBox();
    CHECK(box.strCaption == TIME_SERVICE);
    CHECK(box.strText.starts_with(L"Larkspire: Time Service Sample\n\nUsage: Zembrook.exe [/install] "));
    CHECK(usage.WaitForExit() == 0);

    struct {
        PCWSTR pszArguments;
        DWORD dwExitCode;
        bool fInstalled;
    } const STEPS[] = {
        {L"install /other", NO_ERROR, false},
        {L"/remove /install", ERROR_SERVICE_DOES_NOT_EXIST, true},
        {L"/install", ERROR_SERVICE_EXISTS, true},
    };
    for (const auto& step : STEPS) {
        CHECK(CProgram(ZEMBROOK, step.pszArguments).WaitForExit() == step.dwExitCode);
        CHECK(CTestService::IsInstalled(TIME_SERVICE) == step.fInstalled);
    }

    CProgram stray(ZEMBROOK, L"/service");
    box = stray.AnswerBox();
    CHECK(box.strCaption == ZEMBROOK);
    CHECK(box.strText.ends_with(L" : StartServiceCtrlDispatcherW(ServiceTable)"));
    CHECK(stray.WaitForExit() == EXIT_UNHANDLED_FAILURE);
}

SYSTEM_TEST("a debug copy serves 500 clients back to back, among others that leave at once") {
    CProgram service(ZEMBROOK, L"/debug");
    REQUIRE(TellsTheTime());
    int nHandles = CountHandles(service.Id());

    for (int n = 0; n < 500; n++) {
        // A client that leaves without reading.
        for (DWORD dwStart = GetTickCount(); TryToConnect() != NO_ERROR;)
            REQUIRE(GetTickCount() - dwStart < PATIENCE_MS);
        REQUIRE(TellsTheTime());
    }
    CHECK(CountHandles(service.Id()) == nHandles);

    CProgram second(ZEMBROOK, L"/debug");
    CHECK(second.AnswerBox().strText.ends_with(L" : fOk"));
    CHECK(second.WaitForExit() != 0);
}

SYSTEM_TEST("a client that never reads holds up neither others nor pause and stop") {
    InstallServiceProgram(ZEMBROOK);
    CTestService service(TIME_SERVICE);
    service.Start();

    CAutoFile hIdler = ConnectToTimePipe();
    CHECK(TellsTheTime());
    SYSTEMTIME st;
    CHECK_FALSE(ReadTime(hIdler, st));

    hIdler = ConnectToTimePipe();
    service.Control(SERVICE_CONTROL_PAUSE, SERVICE_PAUSED);
    service.Control(SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING);
    CHECK(TellsTheTime());

    hIdler = ConnectToTimePipe();
    service.Stop();
}
