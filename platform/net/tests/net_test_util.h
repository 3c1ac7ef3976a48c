// Small helpers shared by the network tests.
#pragma once

#include <w32/types.h>

#include <ck_test/loopback.h>

namespace net_test {

using ck_test::ClosedPort;

// A session, connection or request handle, closed by its own API's close
// call when the test is done with it.
template <BOOL (*Close)(void*)>
struct InternetHandle {
  void* h = nullptr;
  explicit InternetHandle(void* v) : h(v) {}
  ~InternetHandle() {
    if (h) Close(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  operator void*() const { return h; }
};

}  // namespace net_test
