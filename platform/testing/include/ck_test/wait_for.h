// Polling for a condition that another thread makes true.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ck_test {

// Polls `done` every `pollMs` until it holds; false when it still does not
// after `timeoutMs`.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000, int pollMs = 2) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

}  // namespace ck_test
