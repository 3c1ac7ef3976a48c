// The network scan for a streamer, through the outside streamer library
// "PQN_WMP.dll" loaded from the camera library's own folder.
#pragma once

#include <w32/types.h>

#include <string>

namespace mvcam {

// Characters of a device name field, terminator included.
constexpr size_t kDeviceNameChars = 16;

struct StreamerScanTiming {
  int attempts = 10;
  DWORD pauseMs = 300;  // between two attempts that found nothing
};

// The timing of the library's own scans: 10 attempts 300 ms apart unless
// set otherwise (tests shorten the pause). The environment variable
// MVCAM_STREAMER_SCAN_PAUSE_MS, when set, can shorten (never lengthen) the
// pause.
void SetStreamerScanTiming(const StreamerScanTiming& timing);
StreamerScanTiming CurrentStreamerScanTiming();

// With the current timing, from this library's folder: 0 when the scan
// ran, found or not (the address of the first streamer
// found goes into `name`; an address that does not fit the field is
// refused and leaves it as it was); 3 when the library cannot be loaded; 4
// when one of its three scan entry points is missing.
int ScanStreamerDevice(wchar_t (&name)[kDeviceNameChars]);
// The same with the library looked for in `folder` (Windows form, ending in
// '\') and the given timing.
int ScanStreamerDeviceIn(const std::wstring& folder, const StreamerScanTiming& timing,
                         wchar_t (&name)[kDeviceNameChars]);

}  // namespace mvcam
