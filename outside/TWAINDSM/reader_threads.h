// The threads a SANE backend starts to read a page.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace twaindsm {

// Backends read the device on a thread of their own and cancel it
// asynchronously: on sane_cancel, and themselves once the last byte of a page
// is read. Cancelled while it allocates or frees, such a thread leaves a lock
// of the C library held for every later thread of the process. So the source
// lets a page's reader settle before either: gone, or asleep in the kernel
// (waiting to write into a full pipe, or on the device), never running in
// between.
class ReaderThreads {
 public:
  // The threads of this process that appear between the two calls, which
  // bracket sane_start.
  void BeforeStart();
  void AfterStart();

  // Waits, at most `limit`, until none of those threads runs.
  void WaitUntilSettled(std::chrono::milliseconds limit) const;

 private:
  std::vector<pid_t> before_;
  std::vector<pid_t> started_;
};

}  // namespace twaindsm
