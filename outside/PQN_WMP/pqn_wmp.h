// Stand-in for the outside streamer library PQN_WMP.dll: the network scan
// entry points that device discovery binds. (The video entry points join
// them with the network streamer source.)
//
// Scripted through the file named by $PQN_WMP_SCRIPT, read at the first
// PQN_WMP_ScanDevice_Init of a scan (a scan ends with
// PQN_WMP_ScanDevice_UnInit). One setting a line, '#' starts a comment:
//   device=192.168.1.20     a streamer the scan finds (repeat for more)
//   init_failures=N         the first N initialisations answer -1
//   info_failures=N         the first N information calls answer -1
//   empty_answers=N         the next N information calls answer 0 with count 0
// Without a script the scan finds nothing. When $PQN_WMP_JOURNAL names a
// file, every call appends one line to it:
//   PQN_WMP_ScanDevice_Init 1 -> 0
//   PQN_WMP_Scan_GetDeviceInfo -> 0 count 1
//   PQN_WMP_ScanDevice_UnInit
#pragma once

#include <w32/types.h>

#include <cstdint>

// One found streamer. Only the address is meant for callers; the bytes
// before it are the library's own.
struct PQN_WMP_DeviceInfo {
  uint8_t reserved[24];
  char address[20];  // ANSI, zero-filled; a 20-character address has no terminator
};
static_assert(sizeof(PQN_WMP_DeviceInfo) == 44, "callers read the address at byte 24 of a 44-byte record");

extern "C" {
// 0 when the scanner started.
W32_EXPORT int WINAPI PQN_WMP_ScanDevice_Init(int mode);
// Writes the first streamer found into `info` (one record: callers pass
// one) and the number found into `count`; 0 on success.
W32_EXPORT int WINAPI PQN_WMP_Scan_GetDeviceInfo(PQN_WMP_DeviceInfo* info, int* count);
W32_EXPORT void WINAPI PQN_WMP_ScanDevice_UnInit();
}
