// The service control manager (advapi32), our own small one.
//
// A service's record (name, display name, type, start type, command line)
// is a folder under $W32_ROOT/services/<lower-case name>/; StartService runs
// the program as a process of its own session, its output going to
// "output.log" beside the record, and a record whose process is gone reads
// as stopped. Services run as the calling user and nothing starts at boot.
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

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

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
}

#ifdef UNICODE
#define OpenSCManager OpenSCManagerW
#define OpenService OpenServiceW
#define CreateService CreateServiceW
#define StartService StartServiceW
#else
#define OpenSCManager OpenSCManagerA
#define OpenService OpenServiceA
#define CreateService CreateServiceA
#define StartService StartServiceA
#endif
