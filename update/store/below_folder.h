// Files below a base folder, reached without following links: every folder
// between the base and a file must be a real folder and the file itself is
// never opened through a link, so a link that already lies inside the
// client folder can never carry a write (or a backup) outside it. Relative
// paths take either separator; errors are errno values.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace update {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The base folder itself (a link to it is fine: only what lies below is
// confined).
UniqueFd OpenBaseFolder(const std::string& hostPath, int* error);

// `relative` ("" for the base) below `base`. Missing folders are made when
// `create` is set (`made` then tells whether any was). ENOENT: a folder is
// missing; ELOOP or ENOTDIR: a link or a file stands where a folder must be.
UniqueFd OpenFolderBelow(int base, const std::string& relative, bool create, int* error,
                         bool* made = nullptr);

// "a\b\c.so" into the folder "a\b" and the name "c.so".
void SplitLeaf(const std::string& relative, std::string* folder, std::string* leaf);

// `relative` (a file) below `base` for reading; a link is refused.
UniqueFd OpenFileBelow(int base, const std::string& relative, int* error);

// Whether `name` exists in `folder` (a link counts as existing); its lstat
// in `st`.
bool ExistsIn(int folder, const std::string& name, struct stat* st = nullptr);

// Writes the whole of `from` into `folder` as `name`, never half-written:
// into `name` + `tempSuffix` (a link of that name is refused), synced,
// given `mode`, renamed over `name`, and the folder synced. `beforeRename`
// runs while the synced temporary waits for its rename.
bool ReplaceInFolder(int folder, const std::string& name, int from, mode_t mode,
                     const char* tempSuffix, int* error,
                     const std::function<void()>& beforeRename = {});

// A link is backed up and restored as the link it is (never read
// through): its text, and a link of that text put in place of `name`
// through `name` + `tempSuffix`.
bool ReadLinkIn(int folder, const std::string& name, std::string* target, int* error);
bool ReplaceWithLink(int folder, const std::string& name, const std::string& target,
                     const char* tempSuffix, int* error);

// Removes the file `relative` below `base` (a link is removed, not
// followed). True when it is gone, also when it never was.
bool RemoveFileBelow(int base, const std::string& relative);

// Writes `text` to `hostPath` through a synced temporary renamed over it.
bool WriteFileAtomically(const std::string& hostPath, const std::string& text);

}  // namespace update
