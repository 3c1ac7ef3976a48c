// The kernel object behind a file handle from CreateFile.
#pragma once

#include <w32/fs.h>

#include "fs/share_registry.h"

#include <string>

namespace w32 {
namespace fs {

class FileObject : public IoObject {
 public:
  // Takes ownership of `fd`, already recorded in the share registry.
  FileObject(int fd, FileKey key, DWORD access, DWORD flags, std::string hostPath);
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  DWORD Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
  DWORD Write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
  DWORD Flush() override;
  DWORD FileType() const override;
  void OnLastHandleClosed() override;

  int fd() const { return fd_; }
  bool CanRead() const;
  bool CanWrite() const;

 private:
  int fd_;
  FileKey key_;
  DWORD access_;
  DWORD flags_;
  std::string hostPath_;
};

}  // namespace fs
}  // namespace w32
