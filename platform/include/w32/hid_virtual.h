// Virtual HID devices: what a simulator implements to stand in for a
// device, for the in-process backend (PlugVirtualDevice) and the socket
// backend (a simulator process serving it, tools/sim/hidkit).
//
// The platform calls a device from any thread and from several at once; a
// device keeps its own lock. Each call carries its deadline: a device that
// cannot answer by then (a stalled terminal) returns kTimeout, not later.
#pragma once

#include <w32/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {
namespace hid {

using Deadline = std::chrono::steady_clock::time_point;

enum class Status : uint8_t { kOk = 0, kRefused = 1, kGone = 2, kTimeout = 3, kFailed = 4 };

// What enumeration and the capability calls report. Lengths count the
// report id byte; zero when the device has no report of that kind.
struct Identity {
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t version = 0x0100;
  uint16_t usagePage = 0xFF00;
  uint16_t usage = 1;
  uint16_t inputLength = 0;
  uint16_t outputLength = 0;
  uint16_t featureLength = 0;
};

class VirtualDevice {
 public:
  virtual ~VirtualDevice() = default;
  virtual Identity identity() const = 0;
  // report[0] is the report id, as HidD_SetFeature gets it.
  virtual Status SetFeature(const uint8_t* report, size_t length, Deadline deadline) = 0;
  // report[0] holds the asked report id on entry; the device fills length bytes.
  virtual Status GetFeature(uint8_t* report, size_t length, Deadline deadline) = 0;
  virtual Status WriteOutput(const uint8_t* report, size_t length, Deadline deadline) {
    (void)report, (void)length, (void)deadline;
    return Status::kFailed;
  }
  // One queued input report, waiting until the deadline.
  virtual Status ReadInput(uint8_t* report, size_t length, Deadline deadline) {
    (void)report, (void)length, (void)deadline;
    return Status::kTimeout;
  }
  virtual void FlushInput() {}
};

// Windows share rules between the opens of one device: an open is refused
// when it asks for access that an earlier open does not share, or shares
// less than an earlier open uses. The virtual backends keep one per device.
class W32API ShareTable {
 public:
  // An id for the open, or 0 when it is refused.
  uint64_t TryOpen(DWORD access, DWORD share);
  void Close(uint64_t id);
  size_t OpenCount() const;

 private:
  struct Entry {
    uint64_t id;
    DWORD access, share;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> opens_;
  uint64_t next_ = 1;
};

// Registers `device` with the in-process backend; it shows up in every
// enumeration from now on. Returns its instance number.
W32API int PlugVirtualDevice(std::shared_ptr<VirtualDevice> device);
// Removes it: enumeration no longer lists it and every open handle's calls
// fail with ERROR_DEVICE_NOT_CONNECTED.
W32API void UnplugVirtualDevice(int instance);
// The interface path of an in-process device.
W32API std::wstring VirtualDevicePath(int instance);

// The bound of every feature call and report write: 5 s, or
// W32_HID_TIMEOUT_MS when set.
W32API std::chrono::milliseconds CallTimeout();

// The socket protocol between the platform (client) and a device server.
// A message is a 4-byte little-endian length and that many bytes: an
// operation byte and its arguments; the answer starts with a Status byte.
//   'I'                                   -> status, Identity (8 x u16 LE)
//   'O' access u32, share u32             -> status (kRefused: share mode)
//   'S' timeout u32, report...            -> status
//   'G' timeout u32, length u32, id u8    -> status, report (length bytes)
//   'W' timeout u32, report...            -> status
//   'R' timeout u32, length u32           -> status, report (length bytes)
//   'F'                                   -> status
//   'C'                                   -> status (the open is closed)
// One connection is one open handle; the client says 'C' when the handle
// closes, so the next open finds the device free at once, and the server
// also closes the share entry when a connection ends without it. A device file in W32_VIRTUAL_HID is a socket
// named "<anything>.hid". Beside it the server keeps its identity readable
// for every user in "<anything>.hid.identity" (the eight Identity words in
// hexadecimal, separated by blanks), so a user who may not connect still
// finds the device listed, and its open fails as a hidraw node's would.
namespace wire {
constexpr char kIdentity = 'I', kOpen = 'O', kSetFeature = 'S', kGetFeature = 'G',
               kWrite = 'W', kRead = 'R', kFlush = 'F', kClose = 'C';
constexpr size_t kMaxMessage = 1 << 16;
}  // namespace wire

}  // namespace hid
}  // namespace w32

namespace w32 {
namespace hid {
namespace wire {
// Framing of the socket protocol, for both ends. False when the peer is
// gone, the message is too long, or the deadline passed (*timedOut set).
W32API bool SendMessage(int fd, const std::vector<uint8_t>& message, Deadline deadline,
                        bool* timedOut);
W32API bool ReceiveMessage(int fd, std::vector<uint8_t>* message, Deadline deadline,
                           bool* timedOut);
// The identity file beside the socket `socketPath`, and its text: the
// eight Identity words in hexadecimal, separated by blanks. Parse gives
// false for text that does not hold eight words of at most four digits.
inline std::string IdentityFileOf(const std::string& socketPath) { return socketPath + ".identity"; }
W32API std::string IdentityText(const Identity& id);
W32API bool ParseIdentityText(std::string_view text, Identity* id);
// Little-endian helpers of the messages.
inline void PutU32(std::vector<uint8_t>& m, uint32_t v) {
  for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t GetU32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace wire
}  // namespace hid
}  // namespace w32
