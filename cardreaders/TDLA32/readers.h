// The process-wide reader state: the readers found at the last open, the
// handle table (entry n belongs to port USBn), single-reader mode and the
// last opened handle; and the handle check every export runs first.
#pragma once

#include <w32/types.h>

namespace tdla32 {

constexpr uint16_t kVendorId = 0x072F;
constexpr uint16_t kProductId = 0x90D5;
constexpr int kMaxReaders = 10;

// The open and close of ICC_Reader_Open and ICC_Reader_Close.
int OpenReader(const char* portName);
int CloseReader(int handle);
// True when `handle` passes the handle check.
bool HandleIsValid(int handle);
// The handle of the latest successful open (0 when none).
int LastOpenedHandle();
// The simplified API records its own opens here, failed ones included.
void SetLastOpenedHandle(int handle);

// Result codes shared by the exports.
constexpr int kBadHandle = -12;
constexpr int kBadArgument = -14;
constexpr int kCannotOpen = -11;

}  // namespace tdla32
