// A COM port that a device stand-in holds open while a caller works with
// it: opened exclusively through the platform's serial layer, as a device
// library's own open would, so a port in use elsewhere fails.
#pragma once

#include <w32/fs.h>
#include <w32/serial.h>

#include <cstdio>
#include <mutex>

namespace standin {

class ComPortLink {
 public:
  ~ComPortLink() { Close(); }

  // Opens COM<number> at `baud`; false when the port is absent or in use.
  bool Open(int number, int baud) {
    std::lock_guard<std::mutex> lock(lock_);
    CloseLocked();
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", number);
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommState(h, &dcb)) {
      CloseHandle(h);
      return false;
    }
    handle_ = h;
    number_ = number;
    return true;
  }
  void Close() {
    std::lock_guard<std::mutex> lock(lock_);
    CloseLocked();
  }
  bool open() const {
    std::lock_guard<std::mutex> lock(lock_);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  // The number of the open port; 0 when none is open.
  int number() const {
    std::lock_guard<std::mutex> lock(lock_);
    return handle_ != INVALID_HANDLE_VALUE ? number_ : 0;
  }

 private:
  void CloseLocked() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    number_ = 0;
  }
  mutable std::mutex lock_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  int number_ = 0;
};

}  // namespace standin
