// Shared pieces of the frame-server source tests.
#pragma once

#include "capture/tcp/tcp_remote_data.h"

#include <chrono>
#include <functional>
#include <thread>

namespace tcptest {

// The source with network waits short enough for tests.
class TestSource : public CTcpRemoteData {
 public:
  explicit TestSource(DWORD receiveTimeoutMs = 2000) {
    receiveTimeoutMs_ = receiveTimeoutMs;
    connectTimeoutMs_ = 1000;
  }
};

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace tcptest
