// The terminal's serial port shared by every process that loads the
// component: the lock "MyCommMutex" that every port method holds, the
// 256-byte block "MyMemorytest914" (byte 0 port state, bytes 1-4 shared
// port number, bytes 5-8 PIN pad port number, little-endian, unaligned),
// and the close request "test912event1" answered with "test912event2" by
// one listener thread per process. All four are the machine's ("Global\\"
// names), shared by the processes of every user.
#pragma once

#include <w32/types.h>

#include <cstdint>

namespace travik {

constexpr int kLockHeld = 1;
constexpr int kLockTimedOut = 0;
constexpr int kLockFailed = -1;
constexpr int kNoLock = -2;

// Port state byte values.
constexpr uint8_t kPortClosed = 0;
constexpr uint8_t kPortOpen = 1;
constexpr uint8_t kPortHeldElsewhere = 2;

// The cell that keeps the mutex handle (empty when the mutex could be
// neither opened nor created).
struct MutexCell {
  HANDLE mutex = nullptr;
};

// Library attach and detach: the lock, the block, the listener.
void AttachProcess();
// `unloading`: called while the loader unloads the library, when a
// listener that has not reached its wait cannot be joined.
void DetachProcess(bool unloading = true);

// 0 when the block is mapped, 1 when it could not be created or mapped.
int CreateSharedPortState();

// 1 held, 0 not within 2000 ms, -1 abandoned or failed, -2 no mutex.
int AcquirePortLock(MutexCell** cell);
void ReleasePortLock(MutexCell* cell);

// The shared block, read and written in place.
namespace block {
uint8_t State();
void SetState(uint8_t state);
int32_t SharedPort();
void SetSharedPort(int32_t port);
int32_t PinPadPort();
}  // namespace block

// Releases the lock on every way out of a method.
class PortLock {
 public:
  PortLock() : result_(AcquirePortLock(&cell_)) {}
  ~PortLock() { ReleasePortLock(cell_); }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;
  int result() const { return result_; }
  bool held() const { return result_ == kLockHeld; }

 private:
  MutexCell* cell_ = nullptr;
  int result_;
};

}  // namespace travik
