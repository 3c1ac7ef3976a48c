// Reader handles: the per-process port list and USB device table, the
// port table that all processes of the machine share, the serial and HID
// exchanges.
#pragma once

#include <w32/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace wel32 {

constexpr int kFirstUsbHandle = 180;
constexpr int kLastUsbHandle = 198;
constexpr DWORD kHidFirstReportMs = 8000;
constexpr int kSerialTimeoutMs = 5000;

enum class PortKind { kUsb = 0, kSerial = 1 };

// One open handle of this process. The exchange lock keeps the frames of
// two threads on one handle apart.
struct PortEntry {
  int handle = 0;
  PortKind kind = PortKind::kSerial;
  std::shared_ptr<std::recursive_mutex> exchange = std::make_shared<std::recursive_mutex>();
};

// PortList: a copy of the entry, false when the handle is not listed.
bool FindPort(int handle, PortEntry* entry);
void AddPort(int handle, PortKind kind);
void RemovePort(int handle);
// The platform handle of a serial entry.
HANDLE SerialHandle(int handle);

// Opens the serial port at `path` and sets it up; the handle or -1.
int OpenSerialPort(const char* path, int baud);
// Opens the USB terminal (0471:7003, then 7002, then 7004) into slot
// `usbHandle`; the handle or -39.
int OpenUsbTerminal(int usbHandle);
// Closes as DC_exit_comm does.
int ClosePort(int handle);

// Runs one exchange of a well-formed request; 0 with the reply's text, or
// -1 (frame or transport), -2, -39.
int Exchange(int handle, const std::string& request, std::string* reply);
// Writes bytes without a frame (dc_setID); 0 or -1.
int WriteRaw(int handle, const uint8_t* bytes, size_t n);

// The handle check of the newer exports: 0, -10, -8.
int CheckHandle(int handle);

// The 28 port names and the shared table.
int PortNameIndex(const char* name);
int OpenByName(int* handle, const char* name);
int CloseByName(int handle);
// Sets the shared table up when this is the first process (at load).
void AttachSharedTable();


// The mag-stripe lock of this process.
std::mutex& MagStripeLock();

// Set by DC_CardReader_Open from the PIN pad's answer.
extern uint8_t g_keypadPresent;
// The external PIN pad's initialisation on a fresh handle, installed by the
// PIN pad exports; without it no pad is taken to be present.
extern int (*g_keypadInit)(int handle);

}  // namespace wel32
