#include "brisquel/objectkind.h"

constexpr ObjectKind g_ObjectKinds[KIND_COUNT] = {
    {.nKind = KIND_ACCESS_TOKEN,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Access Token",
     .pszHelp = L"To view the access rights of an access token enter the numerical value of its handle and "
                L"process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_ANONYMOUS_PIPE,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Anonymous Pipe",
     .pszHelp = L"To view the access rights of an Anonymous Pipe enter the numerical value of its handle and "
                L"process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_DESKTOP,
     .seType = SE_WINDOW_OBJECT,
     .pszName = L"Desktop",
     .pszHelp = L"To view the access rights of a Desktop object either enter the Window Station and Desktop "
                L"names in the \"Name\" field, or the numerical value of its handle and process ID in the "
                L"\"Handle\" and \"PID/TID\" fields.\r\nExample: \"Winsta0\\Default\"",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_DIRECTORY,
     .seType = SE_FILE_OBJECT,
     .pszName = L"Directory",
     .pszHelp =
         L"To view the access rights of a directory enter the fully qualified path in the \"Name\" field.",
     .fByName = TRUE,
     .fProtectable = TRUE,
     .fContainer = TRUE},
    {.nKind = KIND_EVENT,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Event",
     .pszHelp =
         L"To view the access rights of an Event either enter the object's name in the \"Name\" field, or "
         L"the numerical value of its handle and process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_FILE,
     .seType = SE_FILE_OBJECT,
     .pszName = L"File",
     .pszHelp = L"To view the access rights of a file either enter the fully qualified path and filname in "
                L"the \"Name\" field, or the numerical value of the handle and process in the \"Handle\" and "
                L"\"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE,
     .fProtectable = TRUE},
    {.nKind = KIND_FILE_MAPPING,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"File Mapping",
     .pszHelp =
         L"To view the access rights of a file mapping either enter the object's name in the \"Name\" field, "
         L"or the numerical value of its handle and process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_JOB,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Job",
     .pszHelp = L"Enter the numerical value of the Job's handle and process ID's in the \"Handle\" and "
                L"\"PID/TID\" fields.",
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_MUTEX,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Mutex",
     .pszHelp =
         L"To view the access rights of a Mutex either enter the object's name in the \"Name\" field, or the "
         L"numerical value of its handle and process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_NAMED_PIPE,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Named Pipe",
     .pszHelp = L"To view the access rights of a Named Pipe enter the numerical value of its handle and "
                L"process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_PRINTER,
     .seType = SE_PRINTER,
     .pszName = L"Printer",
     .pszHelp = L"To view the access rights of a printer or print server enter the object's fully qualified "
                L"UNC name in the \"Name\" field.",
     .fByName = TRUE},
    {.nKind = KIND_PROCESS,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Process",
     .pszHelp = L"Enter a Process' ID in the \"PID/TID\" field.",
     .fByPid = TRUE},
    {.nKind = KIND_REGISTRY_KEY,
     .seType = SE_REGISTRY_KEY,
     .pszName = L"Registry Key",
     .pszHelp = L"To view the access rights of a registry key either enter the fully qualified path and "
                L"keyname in the \"Name\" field, or the numerical value of the handle and process in the "
                L"\"Handle\" and \"PID/TID\" fields.  \r\nExample: "
                L"\"\\\\machinename\\CLASSES_ROOT\\somepath\r\n\r\nThe following predefined registry key "
                L"values can be used:  \"CLASSES_ROOT\", \"CURRENT_USER\", \"MACHINE\", and \"USERS\".",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE,
     .fProtectable = TRUE,
     .fContainer = TRUE},
    {.nKind = KIND_SEMAPHORE,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Semaphore",
     .pszHelp =
         L"To view the access rights of a Semaphore either enter the object's name in the \"Name\" field, or "
         L"the numerical value of its handle and process ID in the \"Handle\" and \"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_SERVICE,
     .seType = SE_SERVICE,
     .pszName = L"Service",
     .pszHelp = L"To view the access rights of a service enter the service's programmatic name in the "
                L"\"Name\" field.",
     .fByName = TRUE},
    {.nKind = KIND_SHARE,
     .seType = SE_LMSHARE,
     .pszName = L"Share",
     .pszHelp = L"Enter a network share name in the \"Name\" field.  A share object can be local, such as "
                L"\"sharename\"; or remote, such as \"\\\\machinename\\sharename\".",
     .fByName = TRUE},
    {.nKind = KIND_THREAD,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Thread",
     .pszHelp = L"Enter a Thread's Thread-ID or TID in the \"PID/TID\" field",
     .fByPid = TRUE},
    {.nKind = KIND_WAITABLE_TIMER,
     .seType = SE_KERNEL_OBJECT,
     .pszName = L"Waitable Timer",
     .pszHelp = L"To view the access rights of a Waitable Timer either enter the object's name in the "
                L"\"Name\" field, or the numerical value of its handle and process ID in the \"Handle\" and "
                L"\"PID/TID\" fields.",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
    {.nKind = KIND_WINDOW_STATION,
     .seType = SE_WINDOW_OBJECT,
     .pszName = L"Window Station",
     .pszHelp = L"To view the access rights of a Window Station either enter the object's name in the "
                L"\"Name\" field, or the numerical value of its handle and process ID in the \"Handle\" and "
                L"\"PID/TID\" fields.\r\nExample: \"Winsta0\"",
     .fByName = TRUE,
     .fByHandle = TRUE,
     .fByPid = TRUE},
};
