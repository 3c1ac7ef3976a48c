/*
 * Offers stream-like access to a file together with an undo log. Open records the first size and
 * whether it created the file, Write has SaveBefore copy the old bytes before it replaces them,
 * and Restore plays the copies back and cuts off any growth. Read, Write and Seek share position_,
 * not the descriptor's own offset. Without a call to Restore the changes stay.
 */
#include "imaging/files/restorable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace mvcam {

RestorableFile::~RestorableFile() {
  if (fd_ >= 0) close(fd_);
}

bool RestorableFile::Open(const std::string& hostPath) {
  if (fd_ >= 0) return false;
  // Trying without O_CREAT first tells an existing file from a new one. O_EXCL then makes the
  // second open fail if another process created the file in between, so Restore never removes that
  // file.
  int fd = open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created = fd >= 0;
  }
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (created) unlink(hostPath.c_str());
    return false;
  }
  fd_ = fd;
  path_ = hostPath;
  created_ = created;
  originalSize_ = static_cast<uint64_t>(st.st_size);
  position_ = 0;
  saved_.clear();
  return true;
}

int64_t RestorableFile::Read(void* buffer, int64_t count) {
  if (fd_ < 0 || count < 0) return -1;
  int64_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                      static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are reported before the error is; -1 means that nothing was read.
    if (n < 0) return done ? done : -1;
    if (n == 0) break;
    done += n;
    position_ += static_cast<uint64_t>(n);
  }
  return done;
}

bool RestorableFile::SaveBefore(uint64_t offset, int64_t count) {
  // Bytes past the first size need no copy, as Restore truncates them. With a first size of 100,
  // writing 50 bytes at 80 saves bytes 80 to 99.
  if (offset >= originalSize_) return true;
  uint64_t end = std::min(originalSize_, offset + static_cast<uint64_t>(count));
  SavedBytes saved{offset, std::vector<uint8_t>(static_cast<size_t>(end - offset))};
  size_t done = 0;
  while (done < saved.bytes.size()) {
    ssize_t n = pread(fd_, saved.bytes.data() + done, saved.bytes.size() - done,
                      static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  saved_.push_back(std::move(saved));
  return true;
}

int64_t RestorableFile::Write(const void* data, int64_t count) {
  if (fd_ < 0 || count < 0) return -1;
  if (!SaveBefore(position_, count)) return -1;
  int64_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd_, static_cast<const char*>(data) + done, static_cast<size_t>(count - done),
                       static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    // The part already written lies inside the range saved above, so Restore can still undo it.
    if (n <= 0) return -1;
    done += n;
    position_ += static_cast<uint64_t>(n);
  }
  return done;
}

uint64_t RestorableFile::Seek(int64_t offset, int whence) {
  int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(position_)
                 : whence == SEEK_END ? static_cast<int64_t>(Size())
                                      : 0;
  int64_t target = base + offset;
  // A target before the start leaves position_ as it was; one past the end is accepted.
  if (target < 0) return static_cast<uint64_t>(-1);
  position_ = static_cast<uint64_t>(target);
  return position_;
}

uint64_t RestorableFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool RestorableFile::Restore() {
  if (fd_ < 0) return false;
  if (created_) {
    saved_.clear();
    return unlink(path_.c_str()) == 0;
  }
  bool ok = true;
  // Latest first, so a range saved twice ends with its first contents.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    size_t done = 0;
    while (done < it->bytes.size()) {
      ssize_t n = pwrite(fd_, it->bytes.data() + done, it->bytes.size() - done,
                         static_cast<off_t>(it->offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The other ranges and the truncation are still tried after a failure.
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  saved_.clear();
  if (ftruncate(fd_, static_cast<off_t>(originalSize_)) != 0) ok = false;
  return ok;
}

}  // namespace mvcam
