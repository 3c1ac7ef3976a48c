// Named blocks of memory shared by the processes of one user, or of every
// user of the machine: the ground that cross-process named objects
// (mutexes, shared port tables, file mappings, events) stand on.
//
// A segment of one user is a POSIX shared-memory object (mode 0600) whose
// host name carries the user id, a hash of W32_ROOT (the machine the
// processes play) and a hash of the object name. A name that starts with
// "Global\" names a machine-wide segment instead, as on Windows: a file
// "w32-global-<hash of the name>" in the machine folder (W32_MACHINE_DIR,
// else /run/w32 when an administrator made it, else /dev/shm; made
// world-writable and sticky when missing), readable and
// writable by everyone when that folder is open to everyone, else by the
// folder's group. Each holds a small header (what kind of object it is, its
// payload size, its name, the processes that hold it) and then the
// payload, zeroed at creation.
//
//   - Created without races: creation, opening and removal take an
//     exclusive flock on the segment's descriptor, and an opener that finds
//     the segment removed under it starts again.
//   - Lives while any process holds it: holders are counted by process id
//     (and start time, so a reused pid is not mistaken for the holder);
//     holders whose process is gone are dropped whenever the table is
//     touched, and the segment is removed at the last close, at normal
//     process exit, or by Sweep() once every holder has died. A
//     machine-wide segment that another user's file holds in a sticky
//     folder cannot be removed: its next open starts it again in place.
#pragma once

#include <w32/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace w32 {

class W32API SharedSegment {
 public:
  // What a segment holds; two kinds under one name are refused.
  enum Kind : uint32_t { kMutex = 1, kEvent = 2, kMapping = 3, kSemaphore = 4, kUser = 0x100 };

  // Opens the segment `name` of `kind`, creating it with `size` zeroed
  // payload bytes when `create` is set and no process holds it. `init`
  // runs once, in the creating process, under the creation lock, before
  // any other process can see the payload. *created tells whether this call
  // made it. Null with the last error set: ERROR_FILE_NOT_FOUND (no such
  // segment and `create` unset), ERROR_INVALID_HANDLE (another kind holds
  // the name), ERROR_ACCESS_DENIED (a segment of one
  // user whose host object belongs to someone else), ERROR_INVALID_PARAMETER (an existing segment smaller than
  // `size`, or one whose header claims more than its host file holds), or
  // the error of the host call (ERROR_ACCESS_DENIED for a machine-wide
  // segment this user may not open).
  static std::shared_ptr<SharedSegment> Open(std::wstring_view name, Kind kind, size_t size,
                                             bool create,
                                             const std::function<void(void* payload)>& init,
                                             bool* created);

  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  void* payload() const { return payload_; }
  size_t size() const { return size_; }

  // The segment's own lock for short critical sections over the payload;
  // recursive and robust (a holder that dies leaves it to the next, which
  // finds the payload as the dead holder left it).
  void Lock();
  void Unlock();

  // Host file of the segment of `name`, for diagnostics and tests.
  static std::string HostPathFor(std::wstring_view name);
  const std::string& hostPath() const { return hostPath_; }
  // The folder of the machine-wide segments.
  static std::string MachineFolder();

  // Removes this user's segments whose holders have all died. Runs at every
  // Open; callable on its own.
  static void Sweep();

 private:
  friend struct SegmentAccess;
  SharedSegment() = default;
  void Release();

  int fd_ = -1;
  void* base_ = nullptr;
  size_t mapped_ = 0;
  void* payload_ = nullptr;
  size_t size_ = 0;
  std::string hostPath_;
  bool released_ = false;
};

// A lock guard over SharedSegment::Lock/Unlock.
class SharedSegmentLock {
 public:
  explicit SharedSegmentLock(SharedSegment& s) : s_(s) { s_.Lock(); }
  ~SharedSegmentLock() { s_.Unlock(); }
  SharedSegmentLock(const SharedSegmentLock&) = delete;
  SharedSegmentLock& operator=(const SharedSegmentLock&) = delete;

 private:
  SharedSegment& s_;
};

}  // namespace w32
