// Shared pieces of the frame-server source tests.
#pragma once

#include "capture/tcp/tcp_remote_data.h"

#include <ck_test/wait_for.h>

#include <chrono>

namespace tcptest {

// The source with network waits short enough for tests.
class TestSource : public CTcpRemoteData {
 public:
  explicit TestSource(DWORD receiveTimeoutMs = 2000) {
    receiveTimeoutMs_ = receiveTimeoutMs;
    connectTimeoutMs_ = 1000;
  }
};

using ck_test::WaitFor;

inline int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace tcptest
