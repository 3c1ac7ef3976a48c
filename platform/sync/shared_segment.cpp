// Named shared-memory segments of one user (see w32/shared_segment.h).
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

std::string SharedSegment::HostNameFor(std::wstring_view name) {
  char buf[96];
  snprintf(buf, sizeof(buf), "%016llx-%016llx",
           static_cast<unsigned long long>(Fnv1a(W32Root())),
           static_cast<unsigned long long>(Fnv1a(WideToUtf8(name))));
  return "/" + UserPrefix() + buf;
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
  const std::string host = HostNameFor(name);
  std::shared_ptr<SharedSegment> seg(new SharedSegment());
  seg->hostName_ = host;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = shm_open(host.c_str(), flags, 0600);
    if (fd < 0) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
      return nullptr;
    }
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
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return fail(ERROR_ACCESS_DENIED);

    bool fresh = static_cast<size_t>(st.st_size) < sizeof(Header);
    if (!fresh) {
      // A creator that died half way leaves no magic: start it again.
      void* peek = mmap(nullptr, sizeof(Header), PROT_READ, MAP_SHARED, fd, 0);
      if (peek == MAP_FAILED) return fail(Win32ErrorFromErrno(errno));
      auto* h = static_cast<Header*>(peek);
      fresh = h->magic.load(std::memory_order_acquire) != kMagic;
      munmap(peek, sizeof(Header));
    }
    if (fresh && !create) return fail(ERROR_FILE_NOT_FOUND);

    size_t total = PayloadOffset() + size;
    if (fresh) {
      if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(total)) != 0)
        return fail(Win32ErrorFromErrno(errno));
    } else {
      total = static_cast<size_t>(st.st_size);
    }
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return fail(Win32ErrorFromErrno(errno));
    auto* header = static_cast<Header*>(base);
    if (fresh) {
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
    } else if (header->payloadSize < size) {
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
  if (!PruneHolders(header) && fstat(fd_, &st) == 0 && st.st_nlink > 0) shm_unlink(hostName_.c_str());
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

void SharedSegment::Sweep() {
  DIR* dir = opendir("/dev/shm");
  if (!dir) return;
  const std::string prefix = UserPrefix();
  while (dirent* e = readdir(dir)) {
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    std::string host = std::string("/") + e->d_name;
    int fd = shm_open(host.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    struct stat st;
    // A segment being created or changed is busy: leave it to its users.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (fstat(fd, &st) == 0 && st.st_nlink > 0 && st.st_uid == geteuid() &&
          static_cast<size_t>(st.st_size) >= sizeof(Header)) {
        void* base = mmap(nullptr, sizeof(Header), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base != MAP_FAILED) {
          if (!PruneHolders(static_cast<Header*>(base))) shm_unlink(host.c_str());
          munmap(base, sizeof(Header));
        }
      }
      flock(fd, LOCK_UN);
    }
    close(fd);
  }
  closedir(dir);
}

}  // namespace w32
