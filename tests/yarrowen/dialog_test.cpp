#include "tests/support/answers.h"
#include "tests/support/service.h"
#include "tests/support/test.h"
#include "tests/zembrook/timeclient.h"
#include "yarrowen/resource.h"

namespace {

const std::wstring YARROWEN = ProductPath(L"Yarrowen.exe");

// The tests' zone is nine hours ahead of UTC.
const SYSTEMTIME ST_VALID{2024, 2, 3, 28, 20, 4, 5, 0};

void CheckFailure(const CProgram& client, DWORD dwErr) {
    MessageBoxText box = client.AnswerBox();
    CHECK(box.strCaption == YARROWEN);
    CHECK(box.strText == GetSystemErrorText(dwErr));
    CHECK(client.Dialog().Text(IDC_DATE) == L"Error");
    CHECK(client.Dialog().Text(IDC_TIME) == L"Error");
}

// Plays the service for one request.
void Reply(const CWindow& dialog, const SYSTEMTIME& st, DWORD cb) {
    CAutoFile hPipe(
        CreateNamedPipeW(TIME_PIPE, PIPE_ACCESS_OUTBOUND, 0, PIPE_UNLIMITED_INSTANCES, 16, 16, 0, nullptr));
    dialog.BeginPress(IDOK);
    ConnectNamedPipe(hPipe, nullptr);
    if (cb)
        WriteFile(hPipe, &st, cb, &cb, nullptr);
    FlushFileBuffers(hPipe);
}

}  // namespace

SYSTEM_TEST("the client shows the service's time, and an error while it is paused") {
    InstallServiceProgram(ProductPath(L"Zembrook.exe"));
    CTestService service(TIME_SERVICE);
    service.Start();

    CProgram client(YARROWEN);
    CWindow dialog = client.Dialog(L"Yarrowen");
    CHECK(dialog.Text(IDC_TIME) == L"Not requested yet");
    dialog.Press(IDOK);
    CHECK(Contains(dialog.Text(IDC_TIME), L":"));
    dialog.Screenshot(L"yarrowen");

    service.Control(SERVICE_CONTROL_PAUSE, SERVICE_PAUSED);
    dialog.Press(IDOK);
    CheckFailure(client, ERROR_FILE_NOT_FOUND);

    service.Control(SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING);
    dialog.Press(IDOK);
    CHECK(Contains(dialog.Text(IDC_TIME), L":"));

    for (const std::wstring& strServer : {L""s, std::wstring(2000, L'x')}) {
        dialog.Type(IDC_SERVER, strServer);
        dialog.Press(IDOK);
        CHECK(client.AnswerBox().strText != GetSystemErrorText(NO_ERROR));
        CHECK(dialog.Text(IDC_TIME) == L"Error");
    }

    dialog.Close();
    CHECK(client.WaitForExit() == 0);
}

SYSTEM_TEST("a reply is shown in the local zone, and only if it is a whole and valid time") {
    CProgram client(YARROWEN);
    CWindow dialog = client.Dialog();

    Reply(dialog, ST_VALID, sizeof ST_VALID);
    CHECK(dialog.WaitForText(IDC_TIME, L":") == L"5:04:05 AM");
    CHECK(dialog.Text(IDC_DATE) == L"Thursday, February 29, 2024");

    Reply(dialog, ST_VALID, 15);
    CheckFailure(client, ERROR_INVALID_DATA);
    Reply(dialog, {2023, 2, 0, 30, 0, 0, 0, 0}, sizeof(SYSTEMTIME));
    CheckFailure(client, ERROR_INVALID_DATA);
    Reply(dialog, ST_VALID, 0);
    CheckFailure(client, ERROR_BROKEN_PIPE);

    // The client does not wait for the only instance to be free.
    CAutoFile hPipe(CreateNamedPipeW(TIME_PIPE, PIPE_ACCESS_OUTBOUND, 0, 1, 16, 16, 0, nullptr));
    CAutoFile hOther = ConnectToTimePipe();
    dialog.Press(IDOK);
    CheckFailure(client, ERROR_PIPE_BUSY);
}

SYSTEM_TEST("a server that connects and never writes holds the client up for seconds only") {
    CProgram client(YARROWEN);
    CWindow dialog = client.Dialog();
    {
        // Anyone may create the pipe while the service is away. This one stays silent for longer than the
        // test waits for the box.
        CAutoFile hPipe(CreateNamedPipeW(TIME_PIPE, PIPE_ACCESS_OUTBOUND, 0, 1, 16, 16, 0, nullptr));
        CAnswerWatch watch(dialog.Handle());
        dialog.BeginPress(IDOK);
        ConnectNamedPipe(hPipe, nullptr);
        CheckFailure(client, ERROR_TIMEOUT);

        // The dialog waits five seconds for the reply, which a busy machine lengthens by moments only.
        CHECK(watch.LongestSilence() > 4500);
        CHECK(watch.LongestSilence() < 7000);
    }

    Reply(dialog, ST_VALID, sizeof ST_VALID);
    CHECK(dialog.WaitForText(IDC_TIME, L":") == L"5:04:05 AM");
}
