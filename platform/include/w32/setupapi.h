// Device-setup enumeration: the SetupDi calls that list the present
// interfaces of a device interface class. The calls live here once; each
// class is a plug-in that lists its interfaces' paths (the HID class comes
// with platform/hid; other areas add theirs with RegisterInterfaceClass).
#pragma once

#include <w32/com/guid.h>
#include <w32/types.h>

#include <functional>
#include <string>
#include <vector>

using HDEVINFO = HANDLE;

#define DIGCF_DEFAULT 0x00000001u
#define DIGCF_PRESENT 0x00000002u
#define DIGCF_ALLCLASSES 0x00000004u
#define DIGCF_PROFILE 0x00000008u
#define DIGCF_DEVICEINTERFACE 0x00000010u

#define SPINT_ACTIVE 0x00000001u

#define SPDRP_DEVICEDESC 0x00000000u
#define SPDRP_FRIENDLYNAME 0x0000000Cu
#define SPDRP_ENUMERATOR_NAME 0x00000016u

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

#pragma pack(push, 1)
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;
  CHAR DevicePath[1];
};
#pragma pack(pop)
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

extern "C" {
// Lists the present interfaces of `classGuid` (DIGCF_DEVICEINTERFACE);
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for no class or flags
// without DIGCF_DEVICEINTERFACE, ERROR_INVALID_FLAGS for DIGCF_ALLCLASSES.
W32API HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent,
                                     DWORD flags);
W32API HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, HWND parent,
                                     DWORD flags);
// The index-th interface of the list; FALSE with ERROR_NO_MORE_ITEMS past
// the end.
W32API BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device,
                                        const GUID* classGuid, DWORD index,
                                        PSP_DEVICE_INTERFACE_DATA data);
// The interface's path. A null or short detail buffer gives
// ERROR_INSUFFICIENT_BUFFER with *requiredSize set.
W32API BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
                                             DWORD detailSize, LPDWORD requiredSize,
                                             PSP_DEVINFO_DATA device);
W32API BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                             DWORD detailSize, LPDWORD requiredSize,
                                             PSP_DEVINFO_DATA device);
// The index-th device of the list (one device per interface here).
W32API BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA device);
W32API BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// A text property of a device of the list (SPDRP_DEVICEDESC,
// SPDRP_FRIENDLYNAME, SPDRP_ENUMERATOR_NAME) as REG_SZ (the A form in the
// ANSI code page); FALSE with
// ERROR_INVALID_DATA when the device has none, ERROR_INSUFFICIENT_BUFFER
// (and *requiredSize) when the buffer is short.
W32API BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                              LPDWORD dataType, BYTE* buffer, DWORD bufferSize,
                                              LPDWORD requiredSize);
W32API BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                              LPDWORD dataType, BYTE* buffer, DWORD bufferSize,
                                              LPDWORD requiredSize);
}

namespace w32 {

// One interface of a class as its plug-in lists it.
struct DeviceInterface {
  std::wstring path;        // the path CreateFile opens, Windows form
  std::wstring friendlyName;  // optional
  std::wstring description;   // optional device description
  std::wstring enumerator;    // optional bus enumerator ("USB", "ACPI")
};

// A class plug-in: lists the present interfaces, in a stable order.
using InterfaceLister = std::function<std::vector<DeviceInterface>()>;
W32API void RegisterInterfaceClass(const GUID& classGuid, InterfaceLister lister);

}  // namespace w32
