// Stand-in for the outside streamer library PQN_WMP.dll: the network scan
// entry points that device discovery binds, and the connection, video,
// control and GPIO entry points of the network streamer source.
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
//
// The video side reads the same script at every PQN_WMP_ConnectDevice (see
// video_script.h for its settings) and journals its calls too:
//   PQN_WMP_ConnectDevice 192.168.1.20 abcde -> 0 (connection 1)
//   PQN_WMP_Poll 1 500 -> 0 events 0x1
//   PQN_WMP_Video_RequestVideoData 1 -> 0 size 5120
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

// ---- Video. Integers are little-endian.

// A frame: the header, then `size` bytes of JPEG data.
struct PQN_WMP_VideoData {
  uint8_t reserved[24];  // the library's own: frame number, width, height
  int32_t size;
};
static_assert(sizeof(PQN_WMP_VideoData) == 28, "callers read the size at byte 24, the data from byte 28");

struct PQN_WMP_AbilityEntry {
  uint16_t height;
  uint16_t width;
  uint8_t reserved[4];
};
struct PQN_WMP_AbilityGroup {
  int32_t enabled;
  PQN_WMP_AbilityEntry entries[12];
};
struct PQN_WMP_Ability {
  PQN_WMP_AbilityGroup groups[4];
};
static_assert(sizeof(PQN_WMP_Ability) == 400, "four groups of 100 bytes");

struct PQN_WMP_VideoCtrl {
  int32_t valid;
  int32_t minimum;
  int32_t current;
  int32_t maximum;
  int32_t step;
  int32_t defaultValue;
  int32_t flags;
};
static_assert(sizeof(PQN_WMP_VideoCtrl) == 28, "seven 32-bit values");

// Poll results and event bits.
#define PQN_WMP_OK 0
#define PQN_WMP_TIMEOUT (-2)
#define PQN_WMP_CONNECTION_LOST (-6)
#define PQN_WMP_EVENT_VIDEO 0x01
#define PQN_WMP_EVENT_PARAM_CHANGE 0x10

extern "C" {
// Connects to the streamer at `address` with the access text; the handle
// (never 0) goes to `connection`. 0 on success, else an error code.
W32_EXPORT int WINAPI PQN_WMP_ConnectDevice(int* connection, const char* address, const char* access);
W32_EXPORT int WINAPI PQN_WMP_Video_Begin(int connection);
W32_EXPORT int WINAPI PQN_WMP_Serial_Begin(int connection);
// Waits up to `timeoutMs` for events: 0 with the bits, -2 time-out, -6
// connection lost.
W32_EXPORT int WINAPI PQN_WMP_Poll(int connection, int* events, int timeoutMs);
// The next frame; valid until released.
W32_EXPORT int WINAPI PQN_WMP_Video_RequestVideoData(int connection, PQN_WMP_VideoData** data);
W32_EXPORT int WINAPI PQN_WMP_Video_ReleaseVideoData(int connection, PQN_WMP_VideoData* data);
W32_EXPORT int WINAPI PQN_WMP_Video_End(int connection);
W32_EXPORT int WINAPI PQN_WMP_Disconnect(int connection);
W32_EXPORT int WINAPI PQN_WMP_Video_GetAbility(int connection, PQN_WMP_Ability* ability);
// Width in the high 16 bits, height in the low 16 bits.
W32_EXPORT int WINAPI PQN_WMP_Video_SetResolu(int connection, uint32_t resolution);
W32_EXPORT int WINAPI PQN_WMP_Video_GetResolu(int connection, uint32_t* resolution);
W32_EXPORT int WINAPI PQN_WMP_Video_SetVideoCtrl(int connection, int id, const PQN_WMP_VideoCtrl* control);
W32_EXPORT int WINAPI PQN_WMP_Video_GetVideoCtrl(int connection, int id, PQN_WMP_VideoCtrl* control);
W32_EXPORT int WINAPI PQN_WMP_Gpio_SetAll(int connection, uint32_t levels);
W32_EXPORT int WINAPI PQN_WMP_Gpio_GetAll(int connection, uint32_t* levels);
W32_EXPORT int WINAPI PQN_WMP_Gpio_SetStatus(int connection, int pin, int level);
W32_EXPORT int WINAPI PQN_WMP_GetParamChangeType(int connection, int* type);
}
