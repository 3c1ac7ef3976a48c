// HID class services as the card reader libraries call them: the HID
// interface class GUID for SetupDi enumeration (w32/setupapi.h), CreateFile
// on an interface path, attributes, capabilities (report lengths), feature
// reports, and input and output reports through ReadFile and WriteFile.
//
// Paths have the Windows form
//   \\?\hid#vid_072f&pid_90d5#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}
// and lead to one of three backends behind one device list (README.md):
// hidraw devices, virtual devices registered in this process, and virtual
// devices served over Unix sockets in the folder named by W32_VIRTUAL_HID.
//
// Share modes hold between processes; a refused open gives
// ERROR_SHARING_VIOLATION (32). Every feature call and report write is
// bounded at 5 s (W32_HID_TIMEOUT_MS overrides it for tests); a device that
// does not answer in time gives ERROR_SEM_TIMEOUT (121), one that is gone
// ERROR_DEVICE_NOT_CONNECTED (1167).
#pragma once

#include <string>
#include <string_view>

#include <w32/com/guid.h>
#include <w32/setupapi.h>
#include <w32/types.h>

struct HIDD_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

// Report lengths count the report id byte, as on Windows.
struct HIDP_CAPS {
  USHORT Usage;
  USHORT UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
  USHORT Reserved[17];
  USHORT NumberLinkCollectionNodes;
  USHORT NumberInputButtonCaps;
  USHORT NumberInputValueCaps;
  USHORT NumberInputDataIndices;
  USHORT NumberOutputButtonCaps;
  USHORT NumberOutputValueCaps;
  USHORT NumberOutputDataIndices;
  USHORT NumberFeatureButtonCaps;
  USHORT NumberFeatureValueCaps;
  USHORT NumberFeatureDataIndices;
};
using PHIDP_CAPS = HIDP_CAPS*;

struct HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = HIDP_PREPARSED_DATA*;
using NTSTATUS = LONG;

#define HIDP_STATUS_SUCCESS static_cast<NTSTATUS>(0x00110000)
#define HIDP_STATUS_INVALID_PREPARSED_DATA static_cast<NTSTATUS>(0xC0110001)

extern "C" {
W32API void HidD_GetHidGuid(GUID* hidGuid);
W32API BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes);
W32API BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data);
W32API BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data);
W32API NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps);
// report[0] is the report id; length is the whole buffer.
W32API BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG length);
W32API BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG length);
W32API BOOLEAN HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length);
W32API BOOLEAN HidD_GetInputReport(HANDLE device, PVOID report, ULONG length);
// Drops the input reports waiting to be read.
W32API BOOLEAN HidD_FlushQueue(HANDLE device);
W32API BOOLEAN HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length);
W32API BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length);
}

namespace w32 {
namespace hid {

// Reads one input report, waiting at most `milliseconds` (INFINITE
// allowed): ERROR_SUCCESS with *read set, ERROR_TIMEOUT when none came,
// ERROR_DEVICE_NOT_CONNECTED, or ERROR_INVALID_HANDLE for a handle that is
// no HID device. The timed form of ReadFile that the Windows code gets with
// an overlapped read and a wait.
W32API DWORD ReadInputReport(HANDLE device, void* buffer, DWORD size, DWORD* read,
                             DWORD milliseconds);

// The vendor and product id that a HID interface path names
// ("\\?\hid#vid_072f&pid_90d5#..."); false for a path without them.
W32API bool IdsOfPath(std::wstring_view path, uint16_t* vendor, uint16_t* product);

// The host device behind a HID interface path, for messages: its node
// ("/dev/hidraw3"), a simulator's socket, or an in-process device; the
// path itself when no backend owns it.
W32API std::string DeviceNodeOf(std::wstring_view path);

// Why opening a HID device failed, in words, from CreateFile's last error:
// "permission denied", "busy (opened elsewhere without sharing)", "absent", else
// "error <code>".
W32API std::string OpenFailureReason(DWORD error);

// Tells on standard error why a device that a library looked for could not
// be opened, one line: "<who>: cannot open <node> (<vid>:<pid>): <reason>".
W32API void ReportOpenFailure(const char* who, std::wstring_view path, DWORD error);

}  // namespace hid
}  // namespace w32
