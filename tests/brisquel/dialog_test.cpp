#include <windows.h>

#include <aclapi.h>
#include <aclui.h>
#include <lmerr.h>
#include <sddl.h>

#include <algorithm>
#include <map>
#include <span>

#include "brisquel/resource.h"
#include "classlib/registry.h"
#include "tests/support/acleditor.h"
#include "tests/support/keys.h"
#include "tests/support/service.h"
#include "tests/support/test.h"

namespace {

struct Object {
    PCWSTR pszKind;
    SE_OBJECT_TYPE seType;
    PCWSTR pszName;  // null when the kind has none
    HANDLE h;        // null when it cannot be given by handle or id
    PCWSTR pszFirstRight;
    ULONG nRights;
    DWORD dwEditorFlags = 0x213;
    DWORD dwInheritFlags = 0;
};

class CBrisquel : public CProgram {
public:
    CBrisquel() : CProgram(StandinPath(L"Brisquel.exe")), dialog(Dialog(L"Brisquel is running as \"")) {}

    void EditByName(PCWSTR pszKind, PCWSTR pszName) const {
        dialog.Select(IDC_KIND, pszKind);
        dialog.Check(IDC_BY_NAME);
        dialog.Type(IDC_NAME, pszName);
        dialog.Press(IDC_EDIT_SECURITY);
    }

    void EditById(PCWSTR pszKind, const std::wstring& strId, HANDLE h) const {
        dialog.Select(IDC_KIND, pszKind);
        dialog.Check(IDC_BY_ID);
        dialog.Type(IDC_ID, strId);
        if (dialog.IsEnabled(IDC_HANDLE))
            dialog.Type(IDC_HANDLE, std::to_wstring(HandleToULong(h)));
        dialog.Press(IDC_EDIT_SECURITY);
    }

    void CheckErrorBox(PCWSTR pszFunction, DWORD dwErr) const {
        MessageBoxText box = AnswerBox();
        CHECK(box.strCaption == L"Brisquel Error");
        CHECK(box.hwndOwner == nullptr);  // modal to nothing
        CHECK(box.strText == ApiErrorText(pszFunction, dwErr));
    }

    CWindow dialog;
};

HKEY CreateKey(PCWSTR pszPath) {
    return CreateTestKey(HKEY_LOCAL_MACHINE, pszPath).Detach();
}

HDESK CreateDesktopIn(HWINSTA hwinsta) {
    HWINSTA hwinstaOwn = GetProcessWindowStation();
    SetProcessWindowStation(hwinsta);
    HDESK hdesk = CreateDesktopW(L"Desk", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(hwinstaOwn);
    return hdesk;
}

// One object of each kind. They last as long as the test's process.
std::vector<Object> CreateObjects() {
    HANDLE hToken, hRead, hWrite;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &hToken);
    CreatePipe(&hRead, &hWrite, nullptr, 0);
    CreateDirectoryW(L"C:\\Folder", nullptr);
    CreateKey(L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Plotter");
    SetTestText(CreateKey(L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares"), L"Public",
                L"Path=C:\\");
    InstallServiceProgram(ProductPath(L"Zembrook.exe"));
    HWINSTA hwinsta = CreateWindowStationW(L"Station", 0, GENERIC_ALL, nullptr);
    HANDLE hFile =
        CreateFileW(L"C:\\File", GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, L"Mapping");
    HANDLE hPipe = CreateNamedPipeW(L"\\\\.\\pipe\\Pipe", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);

    constexpr SE_OBJECT_TYPE KERNEL = SE_KERNEL_OBJECT;
    return {
        {L"Access Token", KERNEL, nullptr, hToken, L"TOKEN_ALL_ACCESS=F01FF", 16},
        {L"Anonymous Pipe", KERNEL, nullptr, hRead, L"FILE_ALL_ACCESS=1F01FF", 12},
        {L"Desktop", SE_WINDOW_OBJECT, L"Station/Desk", CreateDesktopIn(hwinsta), L"DESKTOP_CREATEMENU=4",
         15},
        {L"Directory", SE_FILE_OBJECT, L"C:\\Folder", nullptr, L"FILE_ALL_ACCESS=1F01FF", 16, 0x17, 0xB},
        {L"Event", KERNEL, L"Event", CreateEventW(nullptr, 0, 0, L"Event"), L"EVENT_ALL_ACCESS=1F0003", 8},
        {L"File", SE_FILE_OBJECT, L"C:\\File", hFile, L"FILE_ALL_ACCESS=1F01FF", 15, 0x13, 0x9},
        {L"File Mapping", KERNEL, L"Mapping", hMapping, L"FILE_MAP_COPY=1", 11},
        {L"Job", KERNEL, nullptr, CreateJobObjectW(nullptr, nullptr), L"JOB_OBJECT_ALL_ACCESS=1F001F", 12},
        {L"Mutex", KERNEL, L"Mutex", CreateMutexW(nullptr, 0, L"Mutex"), L"MUTEX_ALL_ACCESS=1F0001", 8},
        {L"Named Pipe", KERNEL, nullptr, hPipe, L"FILE_ALL_ACCESS=1F01FF", 12},
        {L"Printer", SE_PRINTER, L"Plotter", nullptr, L"SERVER_ACCESS_ADMINISTER=1", 11},
        {L"Process", KERNEL, nullptr, GetCurrentProcess(), L"PROCESS_ALL_ACCESS=1F0FFF", 18},
        {L"Registry Key", SE_REGISTRY_KEY, L"MACHINE\\SYSTEM\\Key", CreateKey(L"SYSTEM\\Key"),
         L"KEY_ALL_ACCESS=F003F", 13, 0x17, 0xB},
        {L"Semaphore", KERNEL, L"Sem", CreateSemaphoreW(nullptr, 0, 1, L"Sem"),
         L"SEMAPHORE_ALL_ACCESS=1F0003", 8},
        {L"Service", SE_SERVICE, L"Larkspire Time", nullptr, L"SERVICE_ALL_ACCESS=F01FF", 16},
        {L"Share", SE_LMSHARE, L"Public", nullptr, L"PERM_FILE_READ=1", 9},
        {L"Thread", KERNEL, nullptr, GetCurrentThread(), L"THREAD_ALL_ACCESS=1F03FF", 16},
        {L"Waitable Timer", KERNEL, L"Timer", CreateWaitableTimerW(nullptr, 0, L"Timer"),
         L"TIMER_ALL_ACCESS=1F0003", 9},
        {L"Window Station", SE_WINDOW_OBJECT, L"Station", hwinsta, L"WINSTA_ACCESSCLIPBOARD=4", 15},
    };
}

// Each kind's table of rights, whole: its own rows, then the same six standard ones.
Strings RightsOf(const std::wstring& strKind) {
    const Strings PIPE = {L"FILE_ALL_ACCESS=1F01FF",  L"FILE_READ_DATA=1",
                          L"FILE_WRITE_DATA=2",       L"FILE_CREATE_PIPE_INSTANCE=4",
                          L"FILE_READ_ATTRIBUTES=80", L"FILE_WRITE_ATTRIBUTES=100"};
    const std::map<std::wstring, Strings> OWN = {
        {L"File",
         {L"FILE_ALL_ACCESS=1F01FF", L"FILE_READ_DATA=1", L"FILE_WRITE_DATA=2", L"FILE_APPEND_DATA=4",
          L"FILE_READ_EA=8", L"FILE_WRITE_EA=10", L"FILE_EXECUTE=20", L"FILE_READ_ATTRIBUTES=80",
          L"FILE_WRITE_ATTRIBUTES=100"}},
        {L"Directory",
         {L"FILE_ALL_ACCESS=1F01FF", L"FILE_LIST_DIRECTORY=1", L"FILE_ADD_FILE=2", L"FILE_ADD_SUBDIRECTORY=4",
          L"FILE_READ_EA=8", L"FILE_WRITE_EA=10", L"FILE_TRAVERSE=20", L"FILE_DELETE_CHILD=40",
          L"FILE_READ_ATTRIBUTES=80", L"FILE_WRITE_ATTRIBUTES=100"}},
        {L"Service",
         {L"SERVICE_ALL_ACCESS=F01FF", L"SERVICE_CHANGE_CONFIG=2", L"SERVICE_ENUMERATE_DEPENDENTS=8",
          L"SERVICE_INTERROGATE=80", L"SERVICE_PAUSE_CONTINUE=40", L"SERVICE_QUERY_CONFIG=1",
          L"SERVICE_QUERY_STATUS=4", L"SERVICE_START=10", L"SERVICE_STOP=20",
          L"SERVICE_USER_DEFINED_CONTROL=100"}},
        {L"Printer",
         {L"SERVER_ACCESS_ADMINISTER=1", L"SERVER_ACCESS_ENUMERATE=2", L"PRINTER_ACCESS_ADMINISTER=4",
          L"PRINTER_ACCESS_USE=8", L"JOB_ACCESS_ADMINISTER=10"}},
        {L"Registry Key",
         {L"KEY_ALL_ACCESS=F003F", L"KEY_QUERY_VALUE=1", L"KEY_SET_VALUE=2", L"KEY_CREATE_SUB_KEY=4",
          L"KEY_ENUMERATE_SUB_KEYS=8", L"KEY_NOTIFY=10", L"KEY_CREATE_LINK=20"}},
        {L"Share", {L"PERM_FILE_READ=1", L"PERM_FILE_WRITE=2", L"PERM_FILE_CREATE=4"}},
        {L"Process",
         {L"PROCESS_ALL_ACCESS=1F0FFF", L"PROCESS_TERMINATE=1", L"PROCESS_CREATE_THREAD=2",
          L"PROCESS_SET_SESSIONID=4", L"PROCESS_VM_OPERATION=8", L"PROCESS_VM_READ=10",
          L"PROCESS_VM_WRITE=20", L"PROCESS_DUP_HANDLE=40", L"PROCESS_CREATE_PROCESS=80",
          L"PROCESS_SET_QUOTA=100", L"PROCESS_SET_INFORMATION=200", L"PROCESS_QUERY_INFORMATION=400"}},
        {L"Thread",
         {L"THREAD_ALL_ACCESS=1F03FF", L"THREAD_TERMINATE=1", L"THREAD_SUSPEND_RESUME=2",
          L"THREAD_GET_CONTEXT=8", L"THREAD_SET_CONTEXT=10", L"THREAD_SET_INFORMATION=20",
          L"THREAD_QUERY_INFORMATION=40", L"THREAD_SET_THREAD_TOKEN=80", L"THREAD_IMPERSONATE=100",
          L"THREAD_DIRECT_IMPERSONATION=200"}},
        {L"Job",
         {L"JOB_OBJECT_ALL_ACCESS=1F001F", L"JOB_OBJECT_ASSIGN_PROCESS=1", L"JOB_OBJECT_SET_ATTRIBUTES=2",
          L"JOB_OBJECT_QUERY=4", L"JOB_OBJECT_TERMINATE=8", L"JOB_OBJECT_SET_SECURITY_ATTRIBUTES=10"}},
        {L"Semaphore", {L"SEMAPHORE_ALL_ACCESS=1F0003", L"SEMAPHORE_MODIFY_STATE=2"}},
        {L"Event", {L"EVENT_ALL_ACCESS=1F0003", L"EVENT_MODIFY_STATE=2"}},
        {L"Mutex", {L"MUTEX_ALL_ACCESS=1F0001", L"MUTEX_MODIFY_STATE=1"}},
        {L"File Mapping",
         {L"FILE_MAP_COPY=1", L"FILE_MAP_WRITE=2", L"FILE_MAP_READ=4", L"FILE_MAP_ALL_ACCESS=F001F",
          L"SECTION_EXTEND_SIZE=10"}},
        {L"Waitable Timer", {L"TIMER_ALL_ACCESS=1F0003", L"TIMER_QUERY_STATE=1", L"TIMER_MODIFY_STATE=2"}},
        {L"Access Token",
         {L"TOKEN_ALL_ACCESS=F01FF", L"TOKEN_ASSIGN_PRIMARY=1", L"TOKEN_DUPLICATE=2", L"TOKEN_IMPERSONATE=4",
          L"TOKEN_QUERY=8", L"TOKEN_QUERY_SOURCE=10", L"TOKEN_ADJUST_PRIVILEGES=20",
          L"TOKEN_ADJUST_GROUPS=40", L"TOKEN_ADJUST_DEFAULT=80", L"TOKEN_ADJUST_SESSIONID=100"}},
        {L"Named Pipe", PIPE},
        {L"Anonymous Pipe", PIPE},
        {L"Window Station",
         {L"WINSTA_ACCESSCLIPBOARD=4", L"WINSTA_ACCESSGLOBALATOMS=20", L"WINSTA_CREATEDESKTOP=8",
          L"WINSTA_ENUMDESKTOPS=1", L"WINSTA_ENUMERATE=100", L"WINSTA_EXITWINDOWS=40",
          L"WINSTA_READATTRIBUTES=2", L"WINSTA_READSCREEN=200", L"WINSTA_WRITEATTRIBUTES=10"}},
        {L"Desktop",
         {L"DESKTOP_CREATEMENU=4", L"DESKTOP_CREATEWINDOW=2", L"DESKTOP_ENUMERATE=40",
          L"DESKTOP_HOOKCONTROL=8", L"DESKTOP_JOURNALPLAYBACK=20", L"DESKTOP_JOURNALRECORD=10",
          L"DESKTOP_READOBJECTS=1", L"DESKTOP_SWITCHDESKTOP=100", L"DESKTOP_WRITEOBJECTS=80"}},
    };
    Strings rights = OWN.at(strKind);
    rights.insert(rights.end(), {L"READ_CONTROL=20000", L"WRITE_DAC=40000", L"WRITE_OWNER=80000",
                                 L"DELETE=10000", L"SYNCHRONIZE=100000", L"ACCESS_SYSTEM_SECURITY=1000000"});
    return rights;
}

// By handle where there is one, whichever way the change was made.
std::wstring ReadDacl(const Object& object) {
    constexpr SECURITY_INFORMATION DACL = DACL_SECURITY_INFORMATION;
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    DWORD dwErr = object.h ? GetSecurityInfo(object.h, object.seType, DACL, nullptr, nullptr, nullptr,
                                             nullptr, psd.Receive())
                           : GetNamedSecurityInfoW(object.pszName, object.seType, DACL, nullptr, nullptr,
                                                   nullptr, nullptr, psd.Receive());
    REQUIRE(dwErr == NO_ERROR);
    CAutoLocal<PWSTR> pszText;
    REQUIRE(ConvertSecurityDescriptorToStringSecurityDescriptorW(psd, SDDL_REVISION_1, DACL,
                                                                 pszText.Receive(), nullptr));
    return std::wstring(pszText);
}

// Adds an entry for a SID that no earlier edit has used, and finds it on the object.
EditorRecord CheckEdit(const Object& object, const std::function<void()>& edit) {
    static int s_nEdits;
    std::wstring strMark = FormatText(L"S-1-5-21-1-2-3-%d)", 1000 + s_nEdits++);
    std::wstring strBefore = ReadDacl(object);
    ScriptAclEditor(DACL_SECURITY_INFORMATION, (L"D:(A;;0x1FFFFF;;;WD)(A;;0x1;;;" + strMark).c_str());
    edit();

    EditorRecord record = WaitForAclEditor();
    CHECK((record.hrRead == S_OK && record.hrApply == S_OK));
    CHECK(record.szDescriptor == strBefore);
    CHECK(Contains(ReadDacl(object), strMark));
    CHECK(record.dwFlags == object.dwEditorFlags);
    CHECK(record.inheritType.dwFlags == object.dwInheritFlags);
    REQUIRE(record.nRights == object.nRights);
    CHECK(ListRights(record).front() == object.pszFirstRight);
    CHECK(ListRights(record).back() == L"ACCESS_SYSTEM_SECURITY=1000000");
    CHECK(ListRights(record) == RightsOf(object.pszKind));
    CHECK(std::ranges::all_of(std::span(record.aRights, record.nRights), [](const EditorRecord::Row& row) {
        return row.dwFlags == (SI_ACCESS_SPECIFIC | SI_ACCESS_GENERAL);
    }));
    CHECK(record.nDefaultRight == 0);
    return record;
}

void CheckEveryWay(const CBrisquel& brisquel, const Object& object) {
    std::wstring strKind = object.pszKind;
    CAPTURE(strKind);
    if (object.pszName) {
        EditorRecord record = CheckEdit(object, [&] { brisquel.EditByName(object.pszKind, object.pszName); });
        CHECK(record.szObjectName == strKind + L'-' + (strKind == L"Desktop" ? L"Desk" : object.pszName));
    }
    if (object.h) {
        std::wstring strId =
            std::to_wstring(strKind == L"Thread" ? GetCurrentThreadId() : GetCurrentProcessId());
        EditorRecord record = CheckEdit(object, [&] { brisquel.EditById(object.pszKind, strId, object.h); });
        CHECK(record.szObjectName == strKind);
    }
    CHECK(brisquel.dialog.IsEnabled(IDC_BY_NAME) == (object.pszName != nullptr));
    CHECK(brisquel.dialog.IsEnabled(IDC_BY_ID) == (object.h != nullptr));
}

// The mouse button, pressed and let go inside a control.
void ClickInto(const CWindow& dialog, int nID) {
    HWND hwnd = dialog.Control(nID);
    SendAndSettle(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendAndSettle(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

}  // namespace

SYSTEM_TEST("each of the nineteen kinds is read and changed, by name and by handle, and leaks nothing") {
    CBrisquel brisquel;
    std::vector<Object> objects = CreateObjects();
    CHECK(brisquel.dialog.Items(IDC_KIND).size() == objects.size());
    CHECK(brisquel.dialog.IsChecked(IDC_BY_ID));

    // The first round also opens what the system keeps open for good.
    for (const Object& object : objects)
        CheckEveryWay(brisquel, object);
    int nHandles = CountHandles(brisquel.Id());
    for (const Object& object : objects)
        CheckEveryWay(brisquel, object);
    CHECK(CountHandles(brisquel.Id()) == nHandles);

    brisquel.dialog.Select(IDC_KIND, L"Registry Key");
    brisquel.dialog.Check(IDC_BY_NAME);
    brisquel.dialog.Type(IDC_NAME, L"MACHINE\\SOFTWARE");
    brisquel.dialog.Screenshot(L"brisquel");
    brisquel.dialog.Close();
    CHECK(brisquel.WaitForExit() == 0);
}

SYSTEM_TEST("bad names, ids and handles each give their error box") {
    CBrisquel brisquel;
    CreateWindowStationW(L"Station", 0, GENERIC_ALL, nullptr);

    struct {
        PCWSTR pszKind, pszName, pszFunction;
        DWORD dwErr;
    } const BAD_NAMES[] = {
        {L"File", L"C:\\Missing", L"Get[Named]SecurityInfo", ERROR_FILE_NOT_FOUND},
        {L"Event", L"Missing", L"Get[Named]SecurityInfo", ERROR_FILE_NOT_FOUND},
        {L"Event", L"", L"Get[Named]SecurityInfo", ERROR_INVALID_HANDLE},
        {L"Service", L"Missing", L"Get[Named]SecurityInfo", ERROR_SERVICE_DOES_NOT_EXIST},
        {L"Share", L"Missing", L"Get[Named]SecurityInfo", NERR_NetNameNotFound},
        {L"Window Station", L"Missing", L"OpenWindowStation", ERROR_FILE_NOT_FOUND},
        {L"Desktop", L"Default", L"OpenWindowStation", ERROR_FILE_NOT_FOUND},
        {L"Desktop", L"Station\\Default", L"OpenDesktop", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& bad : BAD_NAMES) {
        brisquel.EditByName(bad.pszKind, bad.pszName);
        brisquel.CheckErrorBox(bad.pszFunction, bad.dwErr);
    }

    brisquel.EditById(L"Process", L"letters", nullptr);
    brisquel.CheckErrorBox(L"OpenProcess", ERROR_INVALID_PARAMETER);
    brisquel.EditById(L"Thread", L"999996", nullptr);
    brisquel.CheckErrorBox(L"OpenThread", ERROR_INVALID_PARAMETER);
    brisquel.EditById(L"Mutex", std::to_wstring(GetCurrentProcessId()), ULongToHandle(40000));
    brisquel.CheckErrorBox(L"DuplicateHandle", ERROR_INVALID_HANDLE);
}

SYSTEM_TEST("an object that refuses gives the editor an empty descriptor and keeps its own") {
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYG:SYD:(D;;RCWD;;;WD)", SDDL_REVISION_1,
                                                         psd.Receive(), nullptr);
    SECURITY_ATTRIBUTES sa{sizeof sa, psd, FALSE};
    CAutoHandle hEvent(CreateEventW(&sa, FALSE, FALSE, L"Closed"));

    CBrisquel brisquel;
    ScriptAclEditor(DACL_SECURITY_INFORMATION, L"D:(A;;GA;;;WD)");
    brisquel.EditByName(L"Event", L"Closed");
    brisquel.CheckErrorBox(L"GetNamedSecurityInfo", ERROR_ACCESS_DENIED);
    CHECK(brisquel.AnswerBox().strCaption == L"Brisquel Notice");
    brisquel.CheckErrorBox(L"SetNamedSecurityInfo", ERROR_ACCESS_DENIED);

    EditorRecord record = WaitForAclEditor();
    CHECK((record.hrRead == S_FALSE && record.hrApply == S_FALSE));
    CHECK(record.szDescriptor == L"D:"s);
}

SYSTEM_TEST("the binary view names every bit, and a DACL's protection is written with it") {
    CBrisquel brisquel;
    brisquel.dialog.Check(IDC_BINARY);
    for (PCWSTR pszDacl : {L"D:P(A;;FA;;;WD)", L"D:(A;;FA;;;WD)"}) {
        ScriptAclEditor(DACL_SECURITY_INFORMATION, pszDacl);
        brisquel.EditByName(L"Directory", L"C:\\users");
        Strings rights = ListRights(WaitForAclEditor());
        REQUIRE(rights.size() == 32);
        CHECK(rights[0] == L"0000000000000001 [Specific 15-0]=1");
        CHECK(rights[31] == L"1000 [Generic 31-28]=80000000");
        CHECK(ReadDacl({L"Directory", SE_FILE_OBJECT, L"C:\\users", nullptr, L"", 0}) == pszDacl);
    }
}

SYSTEM_TEST("a kind enables the fields that can give it, and a click into a field chooses its way") {
    CBrisquel brisquel;
    const CWindow& dialog = brisquel.dialog;
    struct {
        PCWSTR pszKind;
        bool fName, fId, fHandle;
    } const KINDS[] = {
        {L"Access Token", false, true, true}, {L"Process", false, true, false},
        {L"Thread", false, true, false},      {L"Directory", true, false, false},
        {L"Printer", true, false, false},     {L"Service", true, false, false},
        {L"Share", true, false, false},       {L"Event", true, true, true},
    };
    auto checkFields = [&](const auto& kind) {
        std::wstring strKind = kind.pszKind;
        CAPTURE(strKind);
        CHECK(dialog.IsEnabled(IDC_NAME) == kind.fName);
        CHECK(dialog.IsEnabled(IDC_BY_NAME) == kind.fName);
        CHECK(dialog.IsEnabled(IDC_ID) == kind.fId);
        CHECK(dialog.IsEnabled(IDC_HANDLE) == kind.fHandle);
        CHECK(dialog.IsEnabled(IDC_BY_ID) == kind.fId);
        if (kind.fName != kind.fId)
            CHECK(dialog.IsChecked(kind.fName ? IDC_BY_NAME : IDC_BY_ID));
    };

    // The first kind is the one shown at start.
    checkFields(KINDS[0]);
    for (const auto& kind : KINDS) {
        dialog.Select(IDC_KIND, kind.pszKind);
        checkFields(kind);
    }

    for (int nField : {IDC_ID, IDC_NAME, IDC_HANDLE, IDC_NAME}) {
        ClickInto(dialog, nField);
        CHECK(dialog.IsChecked(nField == IDC_NAME ? IDC_BY_NAME : IDC_BY_ID));
    }
}

SYSTEM_TEST("a failed open closes the station that it visited and the object that it opened") {
    CBrisquel brisquel;
    CreateWindowStationW(L"Station", 0, GENERIC_ALL, nullptr);
    // Over the stand-in, a pipe given as a file fails the check: it keeps a file's security by the file's
    // index, which a pipe has not.
    HANDLE hPipe = CreateNamedPipeW(L"\\\\.\\pipe\\Pipe", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
    std::wstring strId = std::to_wstring(GetCurrentProcessId());

    struct Failure {
        std::function<void()> open;
        PCWSTR pszFunction;
        DWORD dwErr;
    } const FAILURES[] = {
        {[&] { brisquel.EditByName(L"Desktop", L"Station\\Missing"); }, L"OpenDesktop", ERROR_FILE_NOT_FOUND},
        {[&] { brisquel.EditById(L"File", strId, hPipe); }, L"Get[Named]SecurityInfo",
         ERROR_INVALID_FUNCTION},
    };
    auto fail = [&](const Failure& failure) {
        failure.open();
        brisquel.CheckErrorBox(failure.pszFunction, failure.dwErr);
        brisquel.dialog.Caption();  // answered once the command has ended
    };

    // The first round also opens what the system keeps open for good.
    for (const Failure& failure : FAILURES)
        fail(failure);
    for (const Failure& failure : FAILURES) {
        std::wstring strFunction = failure.pszFunction;
        CAPTURE(strFunction);
        int nHandles = CountHandles(brisquel.Id());
        fail(failure);
        CHECK(CountHandles(brisquel.Id()) == nHandles);
    }
}

SYSTEM_TEST("a handle given as a kind that it is not is closed all the same") {
    CBrisquel brisquel;
    std::wstring strId = std::to_wstring(GetCurrentProcessId());
    for (PCWSTR pszKind : {L"Window Station", L"Desktop", L"Registry Key", L"Event"}) {
        std::wstring strKind = pszKind;
        CAPTURE(strKind);
        std::wstring strEvent = L"Given as " + strKind;  // one that an earlier round left open spoils none
        HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, strEvent.c_str());
        ScriptAclEditor();
        brisquel.EditById(pszKind, strId, hEvent);
        WaitForAclEditor();
        brisquel.dialog.Caption();  // answered once the command has ended

        // The name goes with the last handle to the event.
        CloseHandle(hEvent);
        CAutoHandle hLeft(OpenEventW(SYNCHRONIZE, FALSE, strEvent.c_str()));
        CHECK(hLeft.IsInvalid());
    }
}
