#include "tests/dolvary/fixture.h"
#include "tests/support/importhook.h"

namespace {

Strings SnapshotNames(CScmCtrl& scm) {
    Strings names;
    for (int n = 0; n < scm.GetStatusSnapshotNum(); n++)
        names.push_back(scm.GetStatusSnapshot(n)->lpServiceName);
    return names;
}

void InstallMany(int nServices) {
    for (int n = 0; n < nServices; n++)
        Install(FormatText(L"Many%04d", n).c_str(),
                {.pszDisplayName = FormatText(L"The service with the number %d", n).c_str()});
}

}  // namespace

SYSTEM_TEST("the list holds all of a thousand services, and no driver") {
    Strings names;
    for (int n = 0; n < 1000; n++)
        names.push_back(FormatText(L"Many%04d", n));
    InstallMany(1000);
    Install(L"ManyDriver", {.dwServiceType = SERVICE_KERNEL_DRIVER});

    Dolvary dolvary;
    Strings listed = dolvary.dialog.Items(IDC_NAME);
    CHECK(dolvary.dialog.Text(IDC_NAME) == listed.at(0));
    std::erase_if(listed, [](const std::wstring& str) { return !str.starts_with(L"Many"); });
    CHECK(listed == names);

    dolvary.dialog.Type(IDC_NAME, L"many07");
    dolvary.dialog.Press(IDC_REFRESH);
    CHECK(dolvary.dialog.Text(IDC_NAME) == L"Many0700");

    dolvary.dialog.Select(IDC_NAME, L"Many0999");
    dolvary.dialog.WaitForText(IDC_DISPLAY_NAME, L"number 999");
}

SYSTEM_TEST("ticks leave no handle open: five minutes' of them") {
    Install(L"Watched");
    Dolvary dolvary(ProductPath(L"Dolvary.exe"));
    dolvary.dialog.Type(IDC_NAME, L"Watched");
    dolvary.WaitForStatus(L"Stopped");
    int nHandles = CountHandles(dolvary.program.Id());

    // Each tick opens the service anew, so one that leaves a handle open shows in a few hundred.
    constexpr int TICKS = 300;
    for (int n = 0; n < TICKS; n++)
        SendMessageW(dolvary.dialog.Handle(), WM_TIMER, 1, 0);
    CHECK(dolvary.dialog.Send(IDC_STATUS, LB_GETCOUNT) > TICKS);
    CHECK(Eventually([&] { return CountHandles(dolvary.program.Id()) <= nHandles; }));

    // Service handles are not the kernel's, but a single one would keep the service alive.
    CHECK(dolvary.Answer(IDC_REMOVE) == L"Service was removed successfully.");
    CHECK(!CTestService::IsInstalled(L"Watched"));
}

SYSTEM_TEST("failures name the holder of the lock, which a refresh and an exit release") {
    Install(L"First", {.pszDisplayName = L"Taken"});
    Install(L"Second");
    Dolvary holder, other;
    auto failToReconfigure = [&] {
        other.dialog.Type(IDC_NAME, L"Second");
        other.dialog.Type(IDC_DISPLAY_NAME, L"Taken");
        return other.Answer(IDC_RECONFIGURE);
    };
    CHECK(failToReconfigure() == L"Service reconfiguration failed.");

    holder.dialog.Check(IDC_LOCK);
    std::wstring strText = failToReconfigure();
    CHECK(strText.starts_with(L"Service reconfiguration failed.\nThe SCM was locked "));
    CHECK(strText.ends_with(L" seconds ago by \".\\" + GetThreadUserName() + L"\"."));
    CHECK(other.Answer(IDC_LOCK).starts_with(L"Locking SCM data base failed.\nThe SCM was locked "));
    CHECK(!other.dialog.IsChecked(IDC_LOCK));

    holder.dialog.Check(IDC_LOCK, false);
    DWORD dwSeconds = 77;
    CHECK(!Manager().QueryLockOwner(&dwSeconds));
    CHECK(dwSeconds == 77);

    // An unknown machine leads back to this one.
    holder.dialog.Check(IDC_LOCK);
    holder.dialog.Type(IDC_MACHINE, L"nowhere");
    CHECK(holder.Answer(IDC_REFRESH) == L"Open SCM on specified machine failed.");
    CHECK(_wcsicmp(holder.dialog.Text(IDC_MACHINE).c_str(), GetLocalComputerName().c_str()) == 0);
    CHECK(!holder.dialog.IsChecked(IDC_LOCK));
    CHECK(!Manager().QueryLockOwner(nullptr));

    holder.dialog.Check(IDC_LOCK);
    CHECK(Manager().QueryLockOwner(nullptr));

    // Enter is no command, since no button is the default; only cancelling ends the dialog.
    holder.dialog.PostKey(IDC_DISPLAY_NAME, VK_RETURN);
    holder.WaitUntilIdle();
    CHECK(IsWindow(holder.dialog.Handle()));
    CHECK(Manager().QueryLockOwner(nullptr));
    holder.dialog.Close();
    CHECK(holder.program.WaitForExit() == 0);
    CHECK(!Manager().QueryLockOwner(nullptr));
}

SYSTEM_TEST("a service is opened by its display name, and waited for") {
    Install(L"Key", {.pszDisplayName = L"Shown name"});
    CHECK(!CServiceCtrl(Manager(), FALSE, L"Nobody's name", SERVICE_ALL_ACCESS).OpenOK());

    CServiceCtrl service(Manager(), FALSE, L"Shown name", SERVICE_ALL_ACCESS);
    SERVICE_STATUS ss;
    REQUIRE(service.Start(L"", TRUE, &ss, PATIENCE_MS));
    CHECK(ss.dwCurrentState == SERVICE_RUNNING);
    CHECK(service.Control(200, TRUE));
    CHECK(ErrorOf(service.WaitForState(SERVICE_PAUSED, nullptr, 0)) == ERROR_TIMEOUT);
    CHECK(service.Control(SERVICE_CONTROL_STOP, TRUE, &ss, PATIENCE_MS));
    CHECK(ss.dwCurrentState == SERVICE_STOPPED);

    service.Close();
    CHECK(CatchFailure([&] { service.Delete(); }).ends_with(L" : OpenOK()"));

    CScmCtrl scm(SC_MANAGER_CONNECT, L"");
    CHECK(scm.OpenOK());
    CHECK(ErrorOf(scm.Open(SC_MANAGER_CONNECT, L"NOWHERE")) == RPC_S_SERVER_UNAVAILABLE);
    CHECK(!scm.OpenOK());
}

SYSTEM_TEST("a list ends where the manager hands back a resume point that it was given before") {
    InstallMany(30);
    CScmCtrl scm(SC_MANAGER_ENUMERATE_SERVICE, nullptr);
    REQUIRE(scm.CreateStatusSnapshot(SERVICE_STATE_ALL));
    Strings all = SnapshotNames(scm);

    struct Case {
        std::wstring strWhat;
        DWORD (*pfnNext)(DWORD dwGiven, DWORD dwMoved);
        int nCalls;
    };
    const Case CASES[] = {
        {L"stays", [](DWORD dwGiven, DWORD) { return dwGiven; }, 1},
        {L"goes back to the start", [](DWORD dwGiven, DWORD dwMoved) { return dwGiven ? 0 : dwMoved; }, 2},
    };
    for (const Case& c : CASES) {
        CAPTURE(c.strWhat);
        constexpr int MAX_CALLS = 100;
        int nCalls = 0;
        size_t nReturned = 0;
        CImportHook hook(EnumServicesStatusW, [&](auto pfn, SC_HANDLE hSCM, DWORD dwType, DWORD dwState,
                                                  ENUM_SERVICE_STATUSW* pList, DWORD cb, DWORD* pcbNeeded,
                                                  DWORD* pnReturned, DWORD* pnResume) {
            if (++nCalls > MAX_CALLS) {
                SetLastError(ERROR_CANCELLED);
                return FALSE;
            }
            // Small parts, so that a short list comes in several.
            DWORD dwGiven = *pnResume;
            BOOL fOk =
                pfn(hSCM, dwType, dwState, pList, std::min<DWORD>(cb, 1024), pcbNeeded, pnReturned, pnResume);
            nReturned += *pnReturned;
            if (!fOk && GetLastError() == ERROR_MORE_DATA)
                *pnResume = c.pfnNext(dwGiven, *pnResume);
            return fOk;
        });

        CHECK(ErrorOf(scm.CreateStatusSnapshot(SERVICE_STATE_ALL)) == ERROR_MORE_DATA);
        CHECK(nCalls == c.nCalls);
        Strings kept = SnapshotNames(scm);
        CHECK(kept.size() == nReturned);
        CHECK(kept.size() < all.size());
        CHECK(kept == Strings(all.begin(), all.begin() + std::min(kept.size(), all.size())));
    }
}

// Wine's own manager answers each part of a long list with the first part, and leaves the resume point at 0.
SYSTEM_TEST("under a manager that sends the first part for ever, the dialog opens with it and the error") {
    InstallMany(400);
    auto pfnSystem = reinterpret_cast<decltype(&EnumServicesStatusW)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "EnumServicesStatusW")));
    std::vector<BYTE> page(32 * 1024);
    DWORD cbNeeded, nEntries = 0, dwResume = 0;
    BOOL fOk = pfnSystem(Manager().GetHandle(), SERVICE_WIN32, SERVICE_STATE_ALL,
                         reinterpret_cast<ENUM_SERVICE_STATUSW*>(page.data()), page.size(), &cbNeeded,
                         &nEntries, &dwResume);
    Ensure(!fOk && GetLastError() == ERROR_MORE_DATA && nEntries > 0 && dwResume == 0,
           L"find the system's manager leaving the resume point where it was");

    CProgram program(ProductPath(L"Dolvary.exe"));
    MessageBoxText box = program.AnswerBox();
    CHECK(box.strCaption == L"Dolvary Error");
    CHECK(box.strText == ApiErrorText(L"EnumServicesStatus", ERROR_MORE_DATA));

    CWindow dialog = program.Dialog(L"Dolvary");
    CHECK(box.hwndOwner == dialog.Handle());
    Strings listed = dialog.Items(IDC_NAME);
    CHECK(listed.size() == nEntries);
    CHECK(dialog.Text(IDC_NAME) == listed.at(0));

    // Each refresh breaks off again. Its box keeps the user from the dialog, and so from opening more.
    for (int nRefresh = 0; nRefresh < 2; nRefresh++) {
        CAPTURE(nRefresh);
        dialog.BeginPress(IDC_REFRESH);
        WaitUntil(L"the box opens", [&] { return program.ShowsBox(); });
        CHECK_FALSE(IsWindowEnabled(dialog.Handle()));
        CHECK(program.CountBoxes() == 1);
        box = program.AnswerBox();
        CHECK(box.hwndOwner == dialog.Handle());
        CHECK(box.strText == ApiErrorText(L"EnumServicesStatus", ERROR_MORE_DATA));
        WaitUntil(L"the dialog can be used again", [&] { return IsWindowEnabled(dialog.Handle()); });
    }
    dialog.Close();
    CHECK(program.WaitForExit() == 0);
}
