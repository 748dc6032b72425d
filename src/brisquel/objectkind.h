// The nineteen kinds of securable object: how each is named, opened and shown.
#pragma once

#include <windows.h>

#include <accctrl.h>

enum KindId {
    KIND_FILE,
    KIND_DIRECTORY,
    KIND_SERVICE,
    KIND_PRINTER,
    KIND_REGISTRY_KEY,
    KIND_SHARE,
    KIND_PROCESS,
    KIND_THREAD,
    KIND_JOB,
    KIND_SEMAPHORE,
    KIND_EVENT,
    KIND_MUTEX,
    KIND_FILE_MAPPING,
    KIND_WAITABLE_TIMER,
    KIND_ACCESS_TOKEN,
    KIND_NAMED_PIPE,
    KIND_ANONYMOUS_PIPE,
    KIND_WINDOW_STATION,
    KIND_DESKTOP,
    KIND_COUNT,
};

struct ObjectKind {
    KindId nKind;
    SE_OBJECT_TYPE seType;
    PCWSTR pszName;
    PCWSTR pszHelp;
    BOOL fByName = FALSE;
    BOOL fByHandle = FALSE;     // as a handle value inside another process
    BOOL fByPid = FALSE;        // the process or thread id is used
    BOOL fProtectable = FALSE;  // its ACL can be protected from inheritance
    BOOL fContainer = FALSE;
};

// In alphabetical order, as the dialog lists them.
extern const ObjectKind g_ObjectKinds[KIND_COUNT];
