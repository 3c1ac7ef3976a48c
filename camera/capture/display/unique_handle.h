// One owned kernel handle (thread, event), closed when its owner goes.
#pragma once

#include <w32/handle.h>
#include <w32/types.h>

#include <utility>

namespace mvcam {

// Holds one HANDLE and closes it exactly once. Copying is deleted because two owners would both
// close it. A move leaves null in the source, whose destructor then closes nothing, and move
// assignment first closes the handle held before, except on self-assignment, which changes
// nothing.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace mvcam
