// A chat dialog that calls a host by a name, which only the test's own name server is asked about.
#pragma once

#include "pellinor/chatids.h"
#include "tests/support/answers.h"
#include "tests/support/nameserver.h"
#include "tests/support/test.h"

// Long enough for a user to take the dialog for hung.
inline constexpr DWORD USER_PATIENCE_MS = 2000;

inline void ConnectByName(const CWindow& dialog, PCWSTR pszHost = L"nowhere.example") {
    dialog.Press(IDC_CLIENT);
    dialog.Type(IDC_HOST, pszHost);
    dialog.Press(IDC_CONNECT);
}

// While the name server keeps a lookup waiting, the dialog answers and can be cancelled and closed at once.
inline void CheckSilentNameServer(const CProgram& program, const CWindow& dialog) {
    CNameServer server(CNameServer::SILENT);
    CAnswerWatch watch(dialog.Handle());
    ConnectByName(dialog);
    // The resolver asks again once it has waited for the first answer.
    WaitUntil(L"the name server is asked twice", [&] { return server.Questions() >= 2; });
    CHECK(watch.LongestSilence() < USER_PATIENCE_MS);

    DWORD dwStart = GetTickCount();
    dialog.Press(IDC_CANCEL_CONNECT);
    CHECK(dialog.WaitForText(IDC_STATUS, L"Connection Closed") ==
          L"Attempting connection to Server...\r\nConnection Closed\r\n");
    CHECK(GetTickCount() - dwStart < USER_PATIENCE_MS);
    CHECK(!program.ShowsBox());

    int nQuestions = server.Questions();
    dialog.Press(IDC_CONNECT);
    WaitUntil(L"the name server is asked", [&] { return server.Questions() > nQuestions; });
    dwStart = GetTickCount();
    PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
    CHECK(program.WaitForExit() == 0);
    CHECK(GetTickCount() - dwStart < USER_PATIENCE_MS);
    CHECK(watch.LongestSilence() < USER_PATIENCE_MS);
}

// A name that does not exist is reported, and the dialog is idle again.
inline void CheckUnknownName(const CProgram& program, const CWindow& dialog) {
    CNameServer server(CNameServer::NO_SUCH_NAME);
    ConnectByName(dialog);
    CHECK(program.AnswerBox().strText.starts_with(L"ERROR: API = gethostbyname.\nERROR CODE = 11001.\n"));
    WaitUntil(L"the dialog is idle", [&] { return dialog.IsVisible(IDC_CONNECT); });
}
