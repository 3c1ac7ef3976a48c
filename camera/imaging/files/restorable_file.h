// A file opened for an in-place change that can be undone: every byte it
// overwrites is saved first, so Restore() puts the file back exactly as it
// was (or removes it when the change created it). The TIFF page writer
// appends through it, so a page that fails halfway leaves no trace.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mvcam {

class RestorableFile {
 public:
  RestorableFile() = default;
  ~RestorableFile();
  RestorableFile(const RestorableFile&) = delete;
  RestorableFile& operator=(const RestorableFile&) = delete;

  // Opens (creating when missing) for reading and writing.
  bool Open(const std::string& hostPath);
  bool IsOpen() const { return fd_ >= 0; }

  // Positioned I/O in the manner of a stdio stream; Write returns the byte
  // count or -1 and saves what it overwrites.
  int64_t Read(void* buffer, int64_t count);
  int64_t Write(const void* data, int64_t count);
  uint64_t Seek(int64_t offset, int whence);
  uint64_t Size() const;

  // Puts back the saved bytes, cuts the file to its first size, or removes
  // a file that Open created. The file stays open.
  bool Restore();

 private:
  struct SavedBytes {
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  bool SaveBefore(uint64_t offset, int64_t count);

  int fd_ = -1;
  std::string path_;
  bool created_ = false;
  uint64_t originalSize_ = 0;
  uint64_t position_ = 0;
  std::vector<SavedBytes> saved_;
};

}  // namespace mvcam
