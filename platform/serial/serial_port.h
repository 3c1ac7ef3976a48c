// An open serial port: the descriptor of its tty, its time-outs and the
// line settings the Windows calls see.
#pragma once

#include <w32/fs.h>
#include <w32/serial.h>

#include <mutex>
#include <string>

namespace w32 {
namespace serial {

class SerialPort : public IoObject {
 public:
  // Opens `path` exclusively; ERROR_SUCCESS or the Win32 code.
  static DWORD Open(const std::string& path, std::shared_ptr<IoObject>* object);
  ~SerialPort() override;

  DWORD Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
  DWORD Write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
  DWORD Flush() override;
  DWORD FileType() const override { return FILE_TYPE_CHAR; }
  void OnLastHandleClosed() override;

  DWORD GetState(DCB* dcb);
  DWORD SetState(const DCB& dcb);
  COMMTIMEOUTS timeouts() const;
  void SetTimeouts(const COMMTIMEOUTS& t);
  DWORD SetQueues(DWORD in, DWORD out);
  DWORD Purge(DWORD flags);

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd() const;
  void CloseDescriptor();

  mutable std::mutex mutex_;
  int fd_ = -1;
  COMMTIMEOUTS timeouts_{};
  int dtrControl_ = DTR_CONTROL_ENABLE;
  int rtsControl_ = RTS_CONTROL_ENABLE;
};

}  // namespace serial
}  // namespace w32
