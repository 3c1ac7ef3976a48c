// Named shared-memory segments of one user, or of the whole machine for
// "Global\\" names (see w32/shared_segment.h).
#include "sync/robust_mutex.h"

#include <w32/error.h>
#include <w32/path.h>
#include <w32/shared_segment.h>
#include <w32/unicode.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace w32 {

namespace {

constexpr uint32_t kMagic = 0x57334753;  // set last by the creator
constexpr size_t kMaxHolders = 128;
constexpr size_t kNameBytes = 1024;
constexpr size_t kPayloadAlign = 64;

struct Holder {
  int32_t pid;
  uint32_t count;
  uint64_t start;  // process start time, tells a reused pid apart
};

struct Header {
  std::atomic<uint32_t> magic;
  uint32_t kind;
  uint64_t payloadSize;
  pthread_mutex_t lock;  // SharedSegment::Lock, robust and recursive
  Holder holders[kMaxHolders];
  char name[kNameBytes];  // UTF-8 object name, tells hash collisions apart
};

constexpr size_t PayloadOffset() { return (sizeof(Header) + kPayloadAlign - 1) / kPayloadAlign * kPayloadAlign; }

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string UserPrefix() { return "w32-" + std::to_string(geteuid()) + "-"; }

constexpr char kUserFolder[] = "/dev/shm";
constexpr char kMachinePrefix[] = "w32-global-";
constexpr char kAdministeredFolder[] = "/run/w32";
constexpr wchar_t kGlobalPrefix[] = L"Global\\";

bool MachineWide(std::wstring_view name) {
  return name.compare(0, wcslen(kGlobalPrefix), kGlobalPrefix) == 0;
}

std::string Hex64(uint64_t v) {
  char buf[20];
  snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The folder of the machine-wide segments, made when missing: world
// writable with the sticky bit, as /dev/shm is.
bool EnsureMachineFolder(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (mkdir(folder.c_str(), 01777) != 0) return errno == EEXIST;
  chmod(folder.c_str(), 01777);  // past the umask
  return true;
}

// Who may open a machine-wide segment: everyone when its folder is open to
// everyone, else the folder's group (an administrator keeps the objects to
// the card terminals' users by giving the folder their group).
void ShareWithFolder(int fd, const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return;
  const bool everyone = (st.st_mode & S_IWOTH) != 0;
  if (!everyone && !(st.st_mode & S_ISGID)) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  fchmod(fd, everyone ? 0666 : 0660);
}

// Start time of process `pid` in clock ticks since boot (0 when unknown).
uint64_t StartTimeOf(pid_t pid) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = fopen(path, "re");
  if (!f) return 0;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof(buf) - 1, f);
  fclose(f);
  buf[n] = 0;
  // The command name may hold spaces and parentheses: fields count from
  // the last ')'. Start time is field 22, the 20th after it.
  char* p = strrchr(buf, ')');
  if (!p) return 0;
  int field = 2;
  for (; *p && field < 22; ++p)
    if (*p == ' ') ++field;
  return strtoull(p, nullptr, 10);
}

uint64_t OwnStartTime() {
  static const uint64_t start = StartTimeOf(getpid());
  return start;
}

bool IsAlive(const Holder& h) {
  if (h.pid <= 0 || h.count == 0) return false;
  if (kill(h.pid, 0) != 0 && errno == ESRCH) return false;
  uint64_t start = StartTimeOf(h.pid);
  return start == 0 || h.start == 0 || start == h.start;
}

// Under the flock: drops dead holders; true when a live one is left.
bool PruneHolders(Header* header) {
  bool any = false;
  for (Holder& h : header->holders) {
    if (h.pid == 0) continue;
    if (IsAlive(h)) {
      any = true;
    } else {
      h = Holder{};
    }
  }
  return any;
}

bool AddHolder(Header* header) {
  const pid_t self = getpid();
  for (Holder& h : header->holders) {
    if (h.pid == self && h.start == OwnStartTime()) {
      ++h.count;
      return true;
    }
  }
  for (Holder& h : header->holders) {
    if (h.pid == 0) {
      h = Holder{self, 1, OwnStartTime()};
      return true;
    }
  }
  return false;
}

void DropHolder(Header* header) {
  const pid_t self = getpid();
  for (Holder& h : header->holders) {
    if (h.pid == self && h.start == OwnStartTime()) {
      if (--h.count == 0) h = Holder{};
      return;
    }
  }
}


// Every segment this process holds, so that a normal exit gives them up.
std::mutex& LiveLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::set<SharedSegment*>& Live() {
  static auto* s = new std::set<SharedSegment*>();
  return *s;
}

}  // namespace

struct SegmentAccess {
  static void ReleaseAll() {
    std::lock_guard<std::mutex> lock(LiveLock());
    for (SharedSegment* s : Live()) s->Release();
  }
};

namespace {
// At normal exit the holder entries go, and the last holder removes the
// segment; the mappings stay until the process is gone.
struct ExitRelease {
  ~ExitRelease() { SegmentAccess::ReleaseAll(); }
} g_exitRelease;
}  // namespace

std::string SharedSegment::MachineFolder() {
  const char* folder = getenv("W32_MACHINE_DIR");
  if (folder && *folder) return folder;
  // A folder the administrator made (for the terminals' group), else the
  // shared-memory folder everyone has.
  struct stat st;
  if (stat(kAdministeredFolder, &st) == 0 && S_ISDIR(st.st_mode)) return kAdministeredFolder;
  return kUserFolder;
}

std::string SharedSegment::HostPathFor(std::wstring_view name) {
  const std::string hash = Hex64(Fnv1a(WideToUtf8(name)));
  if (MachineWide(name)) return MachineFolder() + "/" + kMachinePrefix + hash;
  return std::string(kUserFolder) + "/" + UserPrefix() + Hex64(Fnv1a(W32Root())) + "-" + hash;
}

std::shared_ptr<SharedSegment> SharedSegment::Open(std::wstring_view name, Kind kind, size_t size,
                                                   bool create,
                                                   const std::function<void(void*)>& init,
                                                   bool* created) {
  *created = false;
  const std::string utf8Name = WideToUtf8(name);
  if (utf8Name.size() >= kNameBytes) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  Sweep();
  const bool machine = MachineWide(name);
  const std::string folder = machine ? MachineFolder() : kUserFolder;
  const std::string host = HostPathFor(name);
  std::shared_ptr<SharedSegment> seg(new SharedSegment());
  seg->hostPath_ = host;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened before it is created: in a sticky folder the kernel may
    // refuse O_CREAT on a file that another user made (protected_regular).
    int fd = open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    bool made = false;
    if (fd < 0 && errno == ENOENT && create && (!machine || EnsureMachineFolder(folder))) {
      fd = open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0600);
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    }
    if (fd < 0) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
      return nullptr;
    }
    if (made && machine) ShareWithFolder(fd, folder);
    auto fail = [&](DWORD code) {
      flock(fd, LOCK_UN);
      close(fd);
      SetLastError(code);
      return nullptr;
    };
    if (flock(fd, LOCK_EX) != 0) return fail(Win32ErrorFromErrno(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(Win32ErrorFromErrno(errno));
    if (st.st_nlink == 0) {  // removed by its last holder after we opened it
      flock(fd, LOCK_UN);
      close(fd);
      continue;
    }
    if (!S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // A segment of one user is that user's alone; a machine-wide one may
    // belong to any user who may write it.
    if (!machine && (st.st_uid != geteuid() || (st.st_mode & 077) != 0)) return fail(ERROR_ACCESS_DENIED);

    bool fresh = static_cast<size_t>(st.st_size) < sizeof(Header);
    if (!fresh) {
      // A creator that died half way leaves no magic: it starts again. A
      // segment whose holders all died is gone: removed, or started again
      // in place when its host file is another user's in a sticky folder.
      void* peek = mmap(nullptr, sizeof(Header), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (peek == MAP_FAILED) return fail(Win32ErrorFromErrno(errno));
      auto* h = static_cast<Header*>(peek);
      fresh = h->magic.load(std::memory_order_acquire) != kMagic;
      const bool gone = !fresh && !PruneHolders(h);
      munmap(peek, sizeof(Header));
      if (gone && unlink(host.c_str()) == 0) {
        flock(fd, LOCK_UN);
        close(fd);
        continue;
      }
      fresh = fresh || gone;
    }
    if (fresh && !create) return fail(ERROR_FILE_NOT_FOUND);

    size_t total = PayloadOffset() + size;
    if (fresh) {
      // Grown, never cut: a process leaving may still have it mapped.
      if (static_cast<size_t>(st.st_size) < total && ftruncate(fd, static_cast<off_t>(total)) != 0)
        return fail(Win32ErrorFromErrno(errno));
    } else {
      total = static_cast<size_t>(st.st_size);
    }
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return fail(Win32ErrorFromErrno(errno));
    auto* header = static_cast<Header*>(base);
    if (fresh) {
      memset(base, 0, total);
      header->kind = kind;
      header->payloadSize = size;
      memcpy(header->name, utf8Name.c_str(), utf8Name.size() + 1);
      sync::InitRobustMutex(&header->lock);
      if (init) init(static_cast<char*>(base) + PayloadOffset());
      header->magic.store(kMagic, std::memory_order_release);
      *created = true;
    } else if (header->kind != kind || strncmp(header->name, utf8Name.c_str(), kNameBytes) != 0) {
      munmap(base, total);
      return fail(ERROR_INVALID_HANDLE);
    } else if (header->payloadSize < size || header->payloadSize > total - PayloadOffset()) {
      // Smaller than asked, or claiming more than its host file holds.
      munmap(base, total);
      return fail(ERROR_INVALID_PARAMETER);
    }
    PruneHolders(header);
    if (!AddHolder(header)) {
      munmap(base, total);
      return fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    flock(fd, LOCK_UN);
    seg->fd_ = fd;
    seg->base_ = base;
    seg->mapped_ = total;
    seg->payload_ = static_cast<char*>(base) + PayloadOffset();
    seg->size_ = static_cast<size_t>(header->payloadSize);
    {
      std::lock_guard<std::mutex> lock(LiveLock());
      Live().insert(seg.get());
    }
    SetLastError(*created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return seg;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return nullptr;
}

void SharedSegment::Release() {
  if (released_ || fd_ < 0) return;
  released_ = true;
  flock(fd_, LOCK_EX);
  auto* header = static_cast<Header*>(base_);
  DropHolder(header);
  struct stat st;
  // In a sticky folder only the file's owner may remove it; a file left
  // behind starts again at its next open.
  if (!PruneHolders(header) && fstat(fd_, &st) == 0 && st.st_nlink > 0) unlink(hostPath_.c_str());
  flock(fd_, LOCK_UN);
}

SharedSegment::~SharedSegment() {
  {
    std::lock_guard<std::mutex> lock(LiveLock());
    Live().erase(this);
  }
  Release();
  if (base_) munmap(base_, mapped_);
  if (fd_ >= 0) close(fd_);
}

void SharedSegment::Lock() {
  auto* header = static_cast<Header*>(base_);
  int rc = pthread_mutex_lock(&header->lock);
  if (rc == EOWNERDEAD) pthread_mutex_consistent(&header->lock);
}

void SharedSegment::Unlock() { pthread_mutex_unlock(&static_cast<Header*>(base_)->lock); }

namespace {

// Removes the segments in `folder` whose names start with `prefix`, that
// this user owns and whose holders have all died.
void SweepFolder(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    std::string host = folder + "/" + e->d_name;
    int fd = open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    // A segment being created or changed is busy: leave it to its users.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0 && st.st_uid == geteuid() &&
          static_cast<size_t>(st.st_size) >= sizeof(Header)) {
        void* base = mmap(nullptr, sizeof(Header), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base != MAP_FAILED) {
          if (!PruneHolders(static_cast<Header*>(base))) unlink(host.c_str());
          munmap(base, sizeof(Header));
        }
      }
      flock(fd, LOCK_UN);
    }
    close(fd);
  }
  closedir(dir);
}

}  // namespace

void SharedSegment::Sweep() {
  SweepFolder(kUserFolder, UserPrefix());
  SweepFolder(MachineFolder(), kMachinePrefix);
}

}  // namespace w32
