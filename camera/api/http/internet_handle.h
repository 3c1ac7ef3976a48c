// Owns one WinHTTP or WinINet handle; the engine names the close call of
// its API, since the two APIs' headers do not meet in one source file.
#pragma once

#include <w32/types.h>

namespace mvcam::http {

class InternetHandle {
 public:
  using CloseCall = BOOL (*)(void* handle);

  explicit InternetHandle(CloseCall close) : close_(close) {}
  ~InternetHandle() { Reset(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  void Reset(void* handle = nullptr) {
    if (handle_) close_(handle_);
    handle_ = handle;
  }
  void* get() const { return handle_; }

 private:
  CloseCall close_;
  void* handle_ = nullptr;
};

}  // namespace mvcam::http
