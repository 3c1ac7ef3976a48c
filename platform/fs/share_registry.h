// The share modes of this process's open files, so that opens, deletes and
// renames that Windows would refuse are refused here too.
#pragma once

#include <w32/types.h>

#include <sys/types.h>

#include <mutex>
#include <vector>

namespace w32 {
namespace fs {

struct FileKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

class ShareRegistry {
 public:
  static ShareRegistry& Instance();

  // Records an open of `key`, unless it conflicts with an open already
  // recorded (then returns false and records nothing).
  bool TryAdd(FileKey key, DWORD access, DWORD share, const void* owner);
  void Remove(FileKey key, const void* owner);
  // Whether an open with this access and share mode would be allowed now.
  bool Allows(FileKey key, DWORD access, DWORD share) const;

 private:
  struct Open {
    FileKey key;
    DWORD access;
    DWORD share;
    const void* owner;
  };
  bool ConflictsLocked(FileKey key, DWORD access, DWORD share) const;

  mutable std::mutex mutex_;
  std::vector<Open> opens_;
};

// Access a delete or rename needs, as Windows opens the file for them.
constexpr DWORD kDeleteAccess = 0x00010000u;  // DELETE

}  // namespace fs
}  // namespace w32
