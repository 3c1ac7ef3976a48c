// The service control manager (advapi32), our own small one.
//
// A service's record (name, display name, type, start type, command line)
// is a folder under $W32_ROOT/services/<lower-case name>/; StartService runs
// the program as a process of its own session, its output going to
// "output.log" beside the record, and a record whose process is gone reads
// as stopped. Services run as the calling user and nothing starts at boot.
// The manager hands the program its record through the environment; the
// program's dispatcher writes its status beside the record and takes
// controls over a Unix socket there (this user's peers only). StartService
// returns once the dispatcher has reported, or after 1 s: a program without
// a dispatcher runs as a plain program, running while it lives and stopped
// by SIGTERM, then SIGKILL after 2 s. A service deleted while it runs goes
// once it reports stopped (or its process ends); until then it cannot be
// opened, created or started (ERROR_SERVICE_MARKED_FOR_DELETE).
#pragma once

#include <w32/types.h>

struct SC_HANDLE__;
typedef SC_HANDLE__* SC_HANDLE;

#define SC_MANAGER_ALL_ACCESS 0xF003F
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SERVICE_ALL_ACCESS 0xF01FF
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_INTERACTIVE_PROCESS 0x00000100
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_PAUSE 0x00000002
#define SERVICE_CONTROL_CONTINUE 0x00000003
#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004
#define SERVICE_ACCEPT_STOP 0x00000001
#define ERROR_SERVICE_EXISTS 1073L
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072L

#define SERVICE_CONTROL_INTERROGATE 0x00000004
#define SERVICE_CONTINUE_PENDING 0x00000005
#define SERVICE_PAUSE_PENDING 0x00000006
#define SERVICE_PAUSED 0x00000007
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x00000002
#define SERVICE_ACCEPT_SHUTDOWN 0x00000004
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
#define SERVICE_PAUSE_CONTINUE 0x0040
#define SERVICE_INTERROGATE 0x0080
#define SERVICE_USER_DEFINED_CONTROL 0x0100
#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_DISABLED 0x00000004
#define SERVICE_ERROR_IGNORE 0x00000000

// Error numbers of the service calls, as Windows numbers them.
#ifndef ERROR_INVALID_SERVICE_CONTROL
#define ERROR_INVALID_SERVICE_CONTROL 1052L
#endif
#ifndef ERROR_SERVICE_REQUEST_TIMEOUT
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053L
#endif
#ifndef ERROR_SERVICE_CANNOT_ACCEPT_CTRL
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061L
#endif
#ifndef ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
#define ERROR_FAILED_SERVICE_CONTROLLER_CONNECT 1063L
#endif
#ifndef ERROR_PROCESS_ABORTED
#define ERROR_PROCESS_ABORTED 1067L
#endif
#ifndef ERROR_SERVICE_START_HANG
#define ERROR_SERVICE_START_HANG 1070L
#endif
#ifndef ERROR_CALL_NOT_IMPLEMENTED
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

// The service side: a program the manager started hands its table to the
// dispatcher, which runs each ServiceMain on a thread of its own and calls
// the registered handler on the dispatcher's (the caller's) thread for each
// control the manager sends. The dispatcher returns once the service has
// reported SERVICE_STOPPED; in a program the manager did not start it fails
// at once with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT.
struct SERVICE_STATUS_HANDLE__;
typedef SERVICE_STATUS_HANDLE__* SERVICE_STATUS_HANDLE;

typedef void(WINAPI* LPSERVICE_MAIN_FUNCTIONW)(DWORD argc, LPWSTR* argv);
typedef void(WINAPI* LPSERVICE_MAIN_FUNCTIONA)(DWORD argc, LPSTR* argv);
typedef void(WINAPI* LPHANDLER_FUNCTION)(DWORD control);
typedef DWORD(WINAPI* LPHANDLER_FUNCTION_EX)(DWORD control, DWORD eventType, LPVOID eventData,
                                             LPVOID context);

typedef struct _SERVICE_TABLE_ENTRYW {
  LPWSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONW lpServiceProc;
} SERVICE_TABLE_ENTRYW, *LPSERVICE_TABLE_ENTRYW;

typedef struct _SERVICE_TABLE_ENTRYA {
  LPSTR lpServiceName;
  LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
} SERVICE_TABLE_ENTRYA, *LPSERVICE_TABLE_ENTRYA;

extern "C" {
W32API SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access);
W32API SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
W32API SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access);
W32API SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
W32API SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access,
                                DWORD serviceType, DWORD startType, DWORD errorControl,
                                LPCWSTR binaryPath, LPCWSTR loadOrderGroup, DWORD* tagId,
                                LPCWSTR dependencies, LPCWSTR startName, LPCWSTR password);
W32API SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access,
                                DWORD serviceType, DWORD startType, DWORD errorControl,
                                LPCSTR binaryPath, LPCSTR loadOrderGroup, DWORD* tagId,
                                LPCSTR dependencies, LPCSTR startName, LPCSTR password);
W32API BOOL DeleteService(SC_HANDLE service);
W32API BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv);
W32API BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
W32API BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
W32API BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
W32API BOOL CloseServiceHandle(SC_HANDLE handle);

W32API BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table);
W32API BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table);
W32API SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR name, LPHANDLER_FUNCTION handler);
W32API SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR name, LPHANDLER_FUNCTION handler);
W32API SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR name,
                                                           LPHANDLER_FUNCTION_EX handler,
                                                           LPVOID context);
W32API SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExA(LPCSTR name,
                                                           LPHANDLER_FUNCTION_EX handler,
                                                           LPVOID context);
W32API BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status);
}

#ifdef UNICODE
#define OpenSCManager OpenSCManagerW
#define OpenService OpenServiceW
#define CreateService CreateServiceW
#define StartService StartServiceW
#define StartServiceCtrlDispatcher StartServiceCtrlDispatcherW
#define RegisterServiceCtrlHandler RegisterServiceCtrlHandlerW
#define RegisterServiceCtrlHandlerEx RegisterServiceCtrlHandlerExW
#define SERVICE_TABLE_ENTRY SERVICE_TABLE_ENTRYW
#define LPSERVICE_TABLE_ENTRY LPSERVICE_TABLE_ENTRYW
#else
#define OpenSCManager OpenSCManagerA
#define OpenService OpenServiceA
#define CreateService CreateServiceA
#define StartService StartServiceA
#define StartServiceCtrlDispatcher StartServiceCtrlDispatcherA
#define RegisterServiceCtrlHandler RegisterServiceCtrlHandlerA
#define RegisterServiceCtrlHandlerEx RegisterServiceCtrlHandlerExA
#define SERVICE_TABLE_ENTRY SERVICE_TABLE_ENTRYA
#define LPSERVICE_TABLE_ENTRY LPSERVICE_TABLE_ENTRYA
#endif
