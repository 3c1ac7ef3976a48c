/*
 * Reaches files by walking a relative path one folder at a time, opening each part relative to the
 * folder before it. The callers then work with the descriptor of the last folder and a bare name,
 * so a later change to the path above cannot redirect them. New content is built under a temporary
 * name and renamed into place, and the folder is synced afterwards. WriteFileAtomically stands
 * apart: it takes a whole host path and is not confined to a base.
 */
#include "below_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace update {
namespace {

// Empty pieces are dropped, so "\a\\b/" gives "a" and "b", and a leading separator cannot make the
// path absolute.
std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : relative) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // write may take only part of the data, hence the loop. A result of 0 counts as failure, or
    // the loop might never end.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyData(int from, int to) {
  // The caller may already have read from this descriptor, so the copy starts by rewinding it;
  // afterwards its offset is at the end.
  if (lseek(from, 0, SEEK_SET) < 0) return false;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
  }
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd OpenBaseFolder(const std::string& hostPath, int* error) {
  UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) *error = errno;
  return fd;
}

UniqueFd OpenFolderBelow(int base, const std::string& relative, bool create, int* error,
                         bool* made) {
  if (made) *made = false;
  // Works on a duplicate, so the result can be closed without closing the caller's base. For ""
  // the loop does nothing and the duplicate is the answer.
  UniqueFd current(fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) {
    *error = errno;
    return current;
  }
  for (const std::string& part : Components(relative)) {
    if (part == "..") {  // never climbs out of the base
      *error = EACCES;
      return UniqueFd();
    }
    if (part == ".") continue;
    int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(openat(current.get(), part.c_str(), flags));
    if (!next.valid() && errno == ENOENT && create) {
      // EEXIST is accepted because another process may have made the folder since the failed open.
      // The second open uses the same flags, so a link that appeared there is still refused.
      if (mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = errno;
        return UniqueFd();
      }
      if (made) *made = true;
      next = UniqueFd(openat(current.get(), part.c_str(), flags));
    }
    if (!next.valid()) {
      // O_NOFOLLOW|O_DIRECTORY on a link gives ENOTDIR on some kernels.
      int err = errno;
      // This lookup only sharpens the error. The errno of the open was saved first, as fstatat may
      // overwrite it.
      struct stat st;
      if (fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        err = ELOOP;
      *error = err;
      return UniqueFd();
    }
    // The move closes the parent, so the walk holds no more than two descriptors however deep the
    // path is.
    current = std::move(next);
  }
  return current;
}

void SplitLeaf(const std::string& relative, std::string* folder, std::string* leaf) {
  size_t cut = relative.find_last_of("\\/");
  if (cut == std::string::npos) {
    folder->clear();
    *leaf = relative;
  } else {
    *folder = relative.substr(0, cut);
    *leaf = relative.substr(cut + 1);
  }
}

UniqueFd OpenFileBelow(int base, const std::string& relative, int* error) {
  std::string folderPart, leaf;
  SplitLeaf(relative, &folderPart, &leaf);
  UniqueFd folder = OpenFolderBelow(base, folderPart, false, error);
  if (!folder.valid()) return folder;
  // OpenFolderBelow has checked only the folder part, so a last part of ".." must be refused here.
  // An empty name comes from a path that ends in a separator.
  if (leaf.empty() || leaf == "." || leaf == "..") {
    *error = ENOENT;
    return UniqueFd();
  }
  UniqueFd file(openat(folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) *error = errno;
  return file;
}

bool ExistsIn(int folder, const std::string& name, struct stat* st) {
  struct stat local;
  return fstatat(folder, name.c_str(), st ? st : &local, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ReplaceInFolder(int folder, const std::string& name, int from, mode_t mode,
                     const char* tempSuffix, int* error,
                     const std::function<void()>& beforeRename) {
  std::string temp = name + tempSuffix;
  // O_TRUNC reuses a temporary left by an earlier run. Mode 0600 keeps the unfinished file private
  // until fchmod, which the umask does not affect, sets the final mode.
  UniqueFd out(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0600));
  if (!out.valid()) {
    *error = errno;
    return false;
  }
  // The mask drops the file type bits, so a whole st_mode can be passed: 0100755 becomes 0755. The
  // data is synced before the rename, or a crash could leave the new name on missing content.
  bool ok = CopyData(from, out.get()) && fchmod(out.get(), mode & 07777) == 0 &&
            fsync(out.get()) == 0;
  // Saved now, because the callback and unlinkat may change errno.
  int err = errno;
  if (ok) {
    if (beforeRename) beforeRename();
    ok = renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    err = errno;
  }
  // A failure never reports error 0: when errno holds nothing, EIO stands in.
  if (!ok) {
    unlinkat(folder, temp.c_str(), 0);
    *error = err ? err : EIO;
    return false;
  }
  fsync(folder);  // the rename itself lasts
  return true;
}

bool ReadLinkIn(int folder, const std::string& name, std::string* target, int* error) {
  std::string buffer(4096, '\0');
  ssize_t n = readlinkat(folder, name.c_str(), &buffer[0], buffer.size());
  // readlinkat cuts a long target without saying so, so a completely filled buffer counts as too
  // long; 4095 bytes is the longest target accepted.
  if (n < 0 || static_cast<size_t>(n) >= buffer.size()) {
    *error = n < 0 ? errno : ENAMETOOLONG;
    return false;
  }
  target->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

bool ReplaceWithLink(int folder, const std::string& name, const std::string& target,
                     const char* tempSuffix, int* error) {
  std::string temp = name + tempSuffix;
  // symlinkat does not replace an existing name, so a leftover temporary has to go first.
  unlinkat(folder, temp.c_str(), 0);
  if (symlinkat(target.c_str(), folder, temp.c_str()) != 0 ||
      renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    *error = errno;
    unlinkat(folder, temp.c_str(), 0);
    return false;
  }
  fsync(folder);
  return true;
}

bool RemoveFileBelow(int base, const std::string& relative) {
  std::string folderPart, leaf;
  SplitLeaf(relative, &folderPart, &leaf);
  int error = 0;
  UniqueFd folder = OpenFolderBelow(base, folderPart, false, &error);
  // A missing folder means the file is gone too. Other errors, such as a link in the way, are
  // failures.
  if (!folder.valid()) return error == ENOENT;
  return unlinkat(folder.get(), leaf.c_str(), 0) == 0 || errno == ENOENT;
}

bool WriteFileAtomically(const std::string& hostPath, const std::string& text) {
  std::string temp = hostPath + ".tmp";
  UniqueFd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.valid()) return false;
  bool ok = WriteAll(out.get(), text.data(), text.size()) && fsync(out.get()) == 0;
  out = UniqueFd();
  if (!ok || rename(temp.c_str(), hostPath.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  size_t cut = hostPath.find_last_of('/');
  // The slash is kept, so a file directly under the root gives "/" and not an empty name. The
  // folder sync is a best effort: the new file is already in place.
  UniqueFd folder(open(cut == std::string::npos ? "." : hostPath.substr(0, cut + 1).c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
  return true;
}

}  // namespace update
