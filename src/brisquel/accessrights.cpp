#include "brisquel/accessrights.h"

#include <algorithm>
#include <array>

namespace {

constexpr SI_ACCESS Right(PCWSTR pszName, ACCESS_MASK dwMask) {
    return {&g_guidNull, dwMask, pszName, SI_ACCESS_SPECIFIC | SI_ACCESS_GENERAL};
}

constexpr SI_ACCESS STANDARD_RIGHTS[] = {
    Right(L"READ_CONTROL", READ_CONTROL), Right(L"WRITE_DAC", WRITE_DAC),
    Right(L"WRITE_OWNER", WRITE_OWNER),   Right(L"DELETE", DELETE),
    Right(L"SYNCHRONIZE", SYNCHRONIZE),   Right(L"ACCESS_SYSTEM_SECURITY", ACCESS_SYSTEM_SECURITY),
};

template <size_t N>
constexpr auto WithStandardRights(const SI_ACCESS (&specific)[N]) {
    std::array<SI_ACCESS, N + std::size(STANDARD_RIGHTS)> rights{};
    std::ranges::copy(STANDARD_RIGHTS, std::ranges::copy(specific, rights.begin()).out);
    return rights;
}

// The masks are numbers because the headers lack some of these names and give others values that depend on
// the version of Windows compiled for.

constexpr auto FILE_RIGHTS = WithStandardRights({
    Right(L"FILE_ALL_ACCESS", 0x1F01FF),
    Right(L"FILE_READ_DATA", 0x1),
    Right(L"FILE_WRITE_DATA", 0x2),
    Right(L"FILE_APPEND_DATA", 0x4),
    Right(L"FILE_READ_EA", 0x8),
    Right(L"FILE_WRITE_EA", 0x10),
    Right(L"FILE_EXECUTE", 0x20),
    Right(L"FILE_READ_ATTRIBUTES", 0x80),
    Right(L"FILE_WRITE_ATTRIBUTES", 0x100),
});

constexpr auto DIRECTORY_RIGHTS = WithStandardRights({
    Right(L"FILE_ALL_ACCESS", 0x1F01FF),
    Right(L"FILE_LIST_DIRECTORY", 0x1),
    Right(L"FILE_ADD_FILE", 0x2),
    Right(L"FILE_ADD_SUBDIRECTORY", 0x4),
    Right(L"FILE_READ_EA", 0x8),
    Right(L"FILE_WRITE_EA", 0x10),
    Right(L"FILE_TRAVERSE", 0x20),
    Right(L"FILE_DELETE_CHILD", 0x40),
    Right(L"FILE_READ_ATTRIBUTES", 0x80),
    Right(L"FILE_WRITE_ATTRIBUTES", 0x100),
});

constexpr auto SERVICE_RIGHTS = WithStandardRights({
    Right(L"SERVICE_ALL_ACCESS", 0xF01FF),
    Right(L"SERVICE_CHANGE_CONFIG", 0x2),
    Right(L"SERVICE_ENUMERATE_DEPENDENTS", 0x8),
    Right(L"SERVICE_INTERROGATE", 0x80),
    Right(L"SERVICE_PAUSE_CONTINUE", 0x40),
    Right(L"SERVICE_QUERY_CONFIG", 0x1),
    Right(L"SERVICE_QUERY_STATUS", 0x4),
    Right(L"SERVICE_START", 0x10),
    Right(L"SERVICE_STOP", 0x20),
    Right(L"SERVICE_USER_DEFINED_CONTROL", 0x100),
});

constexpr auto PRINTER_RIGHTS = WithStandardRights({
    Right(L"SERVER_ACCESS_ADMINISTER", 0x1),
    Right(L"SERVER_ACCESS_ENUMERATE", 0x2),
    Right(L"PRINTER_ACCESS_ADMINISTER", 0x4),
    Right(L"PRINTER_ACCESS_USE", 0x8),
    Right(L"JOB_ACCESS_ADMINISTER", 0x10),
});

constexpr auto REGISTRY_KEY_RIGHTS = WithStandardRights({
    Right(L"KEY_ALL_ACCESS", 0xF003F),
    Right(L"KEY_QUERY_VALUE", 0x1),
    Right(L"KEY_SET_VALUE", 0x2),
    Right(L"KEY_CREATE_SUB_KEY", 0x4),
    Right(L"KEY_ENUMERATE_SUB_KEYS", 0x8),
    Right(L"KEY_NOTIFY", 0x10),
    Right(L"KEY_CREATE_LINK", 0x20),
});

constexpr auto SHARE_RIGHTS = WithStandardRights({
    Right(L"PERM_FILE_READ", 0x1),
    Right(L"PERM_FILE_WRITE", 0x2),
    Right(L"PERM_FILE_CREATE", 0x4),
});

constexpr auto PROCESS_RIGHTS = WithStandardRights({
    Right(L"PROCESS_ALL_ACCESS", 0x1F0FFF),
    Right(L"PROCESS_TERMINATE", 0x1),
    Right(L"PROCESS_CREATE_THREAD", 0x2),
    Right(L"PROCESS_SET_SESSIONID", 0x4),
    Right(L"PROCESS_VM_OPERATION", 0x8),
    Right(L"PROCESS_VM_READ", 0x10),
    Right(L"PROCESS_VM_WRITE", 0x20),
    Right(L"PROCESS_DUP_HANDLE", 0x40),
    Right(L"PROCESS_CREATE_PROCESS", 0x80),
    Right(L"PROCESS_SET_QUOTA", 0x100),
    Right(L"PROCESS_SET_INFORMATION", 0x200),
    Right(L"PROCESS_QUERY_INFORMATION", 0x400),
});

constexpr auto THREAD_RIGHTS = WithStandardRights({
    Right(L"THREAD_ALL_ACCESS", 0x1F03FF),
    Right(L"THREAD_TERMINATE", 0x1),
    Right(L"THREAD_SUSPEND_RESUME", 0x2),
    Right(L"THREAD_GET_CONTEXT", 0x8),
    Right(L"THREAD_SET_CONTEXT", 0x10),
    Right(L"THREAD_SET_INFORMATION", 0x20),
    Right(L"THREAD_QUERY_INFORMATION", 0x40),
    Right(L"THREAD_SET_THREAD_TOKEN", 0x80),
    Right(L"THREAD_IMPERSONATE", 0x100),
    Right(L"THREAD_DIRECT_IMPERSONATION", 0x200),
});

constexpr auto JOB_RIGHTS = WithStandardRights({
    Right(L"JOB_OBJECT_ALL_ACCESS", 0x1F001F),
    Right(L"JOB_OBJECT_ASSIGN_PROCESS", 0x1),
    Right(L"JOB_OBJECT_SET_ATTRIBUTES", 0x2),
    Right(L"JOB_OBJECT_QUERY", 0x4),
    Right(L"JOB_OBJECT_TERMINATE", 0x8),
    Right(L"JOB_OBJECT_SET_SECURITY_ATTRIBUTES", 0x10),
});

constexpr auto SEMAPHORE_RIGHTS = WithStandardRights({
    Right(L"SEMAPHORE_ALL_ACCESS", 0x1F0003),
    Right(L"SEMAPHORE_MODIFY_STATE", 0x2),
});

constexpr auto EVENT_RIGHTS = WithStandardRights({
    Right(L"EVENT_ALL_ACCESS", 0x1F0003),
    Right(L"EVENT_MODIFY_STATE", 0x2),
});

constexpr auto MUTEX_RIGHTS = WithStandardRights({
    Right(L"MUTEX_ALL_ACCESS", 0x1F0001),
    Right(L"MUTEX_MODIFY_STATE", 0x1),
});

constexpr auto FILE_MAPPING_RIGHTS = WithStandardRights({
    Right(L"FILE_MAP_COPY", 0x1),
    Right(L"FILE_MAP_WRITE", 0x2),
    Right(L"FILE_MAP_READ", 0x4),
    Right(L"FILE_MAP_ALL_ACCESS", 0xF001F),
    Right(L"SECTION_EXTEND_SIZE", 0x10),
});

constexpr auto WAITABLE_TIMER_RIGHTS = WithStandardRights({
    Right(L"TIMER_ALL_ACCESS", 0x1F0003),
    Right(L"TIMER_QUERY_STATE", 0x1),
    Right(L"TIMER_MODIFY_STATE", 0x2),
});

constexpr auto ACCESS_TOKEN_RIGHTS = WithStandardRights({
    Right(L"TOKEN_ALL_ACCESS", 0xF01FF),
    Right(L"TOKEN_ASSIGN_PRIMARY", 0x1),
    Right(L"TOKEN_DUPLICATE", 0x2),
    Right(L"TOKEN_IMPERSONATE", 0x4),
    Right(L"TOKEN_QUERY", 0x8),
    Right(L"TOKEN_QUERY_SOURCE", 0x10),
    Right(L"TOKEN_ADJUST_PRIVILEGES", 0x20),
    Right(L"TOKEN_ADJUST_GROUPS", 0x40),
    Right(L"TOKEN_ADJUST_DEFAULT", 0x80),
    Right(L"TOKEN_ADJUST_SESSIONID", 0x100),
});

constexpr auto PIPE_RIGHTS = WithStandardRights({
    Right(L"FILE_ALL_ACCESS", 0x1F01FF),
    Right(L"FILE_READ_DATA", 0x1),
    Right(L"FILE_WRITE_DATA", 0x2),
    Right(L"FILE_CREATE_PIPE_INSTANCE", 0x4),
    Right(L"FILE_READ_ATTRIBUTES", 0x80),
    Right(L"FILE_WRITE_ATTRIBUTES", 0x100),
});

constexpr auto WINDOW_STATION_RIGHTS = WithStandardRights({
    Right(L"WINSTA_ACCESSCLIPBOARD", 0x4),
    Right(L"WINSTA_ACCESSGLOBALATOMS", 0x20),
    Right(L"WINSTA_CREATEDESKTOP", 0x8),
    Right(L"WINSTA_ENUMDESKTOPS", 0x1),
    Right(L"WINSTA_ENUMERATE", 0x100),
    Right(L"WINSTA_EXITWINDOWS", 0x40),
    Right(L"WINSTA_READATTRIBUTES", 0x2),
    Right(L"WINSTA_READSCREEN", 0x200),
    Right(L"WINSTA_WRITEATTRIBUTES", 0x10),
});

constexpr auto DESKTOP_RIGHTS = WithStandardRights({
    Right(L"DESKTOP_CREATEMENU", 0x4),
    Right(L"DESKTOP_CREATEWINDOW", 0x2),
    Right(L"DESKTOP_ENUMERATE", 0x40),
    Right(L"DESKTOP_HOOKCONTROL", 0x8),
    Right(L"DESKTOP_JOURNALPLAYBACK", 0x20),
    Right(L"DESKTOP_JOURNALRECORD", 0x10),
    Right(L"DESKTOP_READOBJECTS", 0x1),
    Right(L"DESKTOP_SWITCHDESKTOP", 0x100),
    Right(L"DESKTOP_WRITEOBJECTS", 0x80),
});

}  // namespace

constexpr std::span<const SI_ACCESS> g_AccessRights[KIND_COUNT] = {
    FILE_RIGHTS,         DIRECTORY_RIGHTS,      SERVICE_RIGHTS,      PRINTER_RIGHTS,
    REGISTRY_KEY_RIGHTS, SHARE_RIGHTS,          PROCESS_RIGHTS,      THREAD_RIGHTS,
    JOB_RIGHTS,          SEMAPHORE_RIGHTS,      EVENT_RIGHTS,        MUTEX_RIGHTS,
    FILE_MAPPING_RIGHTS, WAITABLE_TIMER_RIGHTS, ACCESS_TOKEN_RIGHTS, PIPE_RIGHTS,
    PIPE_RIGHTS,         WINDOW_STATION_RIGHTS, DESKTOP_RIGHTS,
};

constexpr SI_ACCESS g_BinaryAccess[32] = {
    Right(L"0000000000000001 [Specific 15-0]", 1u << 0),
    Right(L"0000000000000010 [Specific 15-0]", 1u << 1),
    Right(L"0000000000000100 [Specific 15-0]", 1u << 2),
    Right(L"0000000000001000 [Specific 15-0]", 1u << 3),
    Right(L"0000000000010000 [Specific 15-0]", 1u << 4),
    Right(L"0000000000100000 [Specific 15-0]", 1u << 5),
    Right(L"0000000001000000 [Specific 15-0]", 1u << 6),
    Right(L"0000000010000000 [Specific 15-0]", 1u << 7),
    Right(L"0000000100000000 [Specific 15-0]", 1u << 8),
    Right(L"0000001000000000 [Specific 15-0]", 1u << 9),
    Right(L"0000010000000000 [Specific 15-0]", 1u << 10),
    Right(L"0000100000000000 [Specific 15-0]", 1u << 11),
    Right(L"0001000000000000 [Specific 15-0]", 1u << 12),
    Right(L"0010000000000000 [Specific 15-0]", 1u << 13),
    Right(L"0100000000000000 [Specific 15-0]", 1u << 14),
    Right(L"1000000000000000 [Specific 15-0]", 1u << 15),
    Right(L"00000001 [Standard 23-16]", 1u << 16),
    Right(L"00000010 [Standard 23-16]", 1u << 17),
    Right(L"00000100 [Standard 23-16]", 1u << 18),
    Right(L"00001000 [Standard 23-16]", 1u << 19),
    Right(L"00010000 [Standard 23-16]", 1u << 20),
    Right(L"00100000 [Standard 23-16]", 1u << 21),
    Right(L"01000000 [Standard 23-16]", 1u << 22),
    Right(L"10000000 [Standard 23-16]", 1u << 23),
    Right(L"1 [SACL 24]", 1u << 24),
    Right(L"1 [Maximum Allowed 25]", 1u << 25),
    Right(L"01 [Reserved 27-26]", 1u << 26),
    Right(L"10 [Reserved 27-26]", 1u << 27),
    Right(L"0001 [Generic 31-28]", 1u << 28),
    Right(L"0010 [Generic 31-28]", 1u << 29),
    Right(L"0100 [Generic 31-28]", 1u << 30),
    Right(L"1000 [Generic 31-28]", 1u << 31),
};
