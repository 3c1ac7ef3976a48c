// Helpers of the sync tests: handles closed by scope, and waiting for a
// condition that another thread makes true without assuming how long it
// takes.
#pragma once

#include "sync/waitable.h"

#include <w32/handle.h>
#include <w32/sync.h>

#include <ck_test/wait_for.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <unistd.h>
#include <thread>

namespace synctest {

// A name no other test process uses.
inline std::string UniqueName(const char* tag) {
  static std::atomic<int> n{0};
  return std::string("ck-") + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
}

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = nullptr) : h_(h) {}
  ~ScopedHandle() {
    if (h_) CloseHandle(h_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return h_; }
  operator HANDLE() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  HANDLE h_;
};

// Polls `done` until it holds; false only when it never does within a
// generous bound, which means the code under test is stuck.
inline bool Eventually(const std::function<bool()>& done) { return ck_test::WaitFor(done, 20000, 1); }

// The number of waits blocked on the object that `h` names.
inline size_t WaitersOn(HANDLE h) {
  auto obj = w32::sync::LookupWaitable(h);
  if (!obj) return 0;
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  return obj->WaiterCount();
}

inline bool WaitersReach(HANDLE h, size_t n) {
  return Eventually([&] { return WaitersOn(h) >= n; });
}

}  // namespace synctest
