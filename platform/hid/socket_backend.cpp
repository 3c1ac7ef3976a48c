// The socket backend: virtual devices served by a simulator process over
// the Unix sockets "*.hid" in the folder named by W32_VIRTUAL_HID. Each
// open handle is one connection; the server enforces share modes among
// all connections, so they hold between processes. A socket this user may
// not connect to is still listed, from the identity the server leaves
// readable beside it (as sysfs tells a hidraw node's identity), and its
// open fails with ERROR_ACCESS_DENIED.
#include "hid/hid_handle.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w32 {
namespace hid {

namespace {

constexpr wchar_t kPrefix[] = L"socket&";
using namespace wire;

std::string Folder() {
  const char* dir = getenv("W32_VIRTUAL_HID");
  return dir ? dir : "";
}

// A connection to the server at `path`, or -1 with errno set.
int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool Refused(int err) { return err == EACCES || err == EPERM; }

// One request and its answer; the answer's status byte is checked by the
// caller. kGone when the server went away, kTimeout when it did not answer.
Status Exchange(int fd, const std::vector<uint8_t>& request, std::vector<uint8_t>* answer,
                Deadline deadline) {
  bool timedOut = false;
  if (!SendMessage(fd, request, deadline, &timedOut) ||
      !ReceiveMessage(fd, answer, deadline, &timedOut))
    return timedOut ? Status::kTimeout : Status::kGone;
  if (answer->empty()) return Status::kFailed;
  return static_cast<Status>((*answer)[0]);
}

bool ReadIdentity(const std::vector<uint8_t>& a, Identity* id) {
  if (a.size() < 1 + 16) return false;
  uint16_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = static_cast<uint16_t>(a[1 + 2 * i] | (a[2 + 2 * i] << 8));
  *id = Identity{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}

class SocketHandle : public HidHandle {
 public:
  SocketHandle(int fd, Identity id) : fd_(fd), id_(id) {}
  ~SocketHandle() override {
    if (fd_ < 0) return;
    // Closed before the handle goes, as CloseHandle is on Windows.
    std::vector<uint8_t> answer;
    Call({static_cast<uint8_t>(kClose)}, &answer, CallDeadline());
    if (fd_ >= 0) close(fd_);
  }
  Identity identity() const override { return id_; }

  DWORD SetFeature(const uint8_t* report, size_t length) override {
    return Simple(kSetFeature, report, length);
  }
  DWORD WriteOutput(const uint8_t* report, size_t length) override {
    return Simple(kWrite, report, length);
  }
  DWORD GetFeature(uint8_t* report, size_t length) override {
    std::vector<uint8_t> req{static_cast<uint8_t>(kGetFeature)};
    PutU32(req, static_cast<uint32_t>(CallTimeout().count()));
    PutU32(req, static_cast<uint32_t>(length));
    req.push_back(length ? report[0] : 0);
    std::vector<uint8_t> answer;
    DWORD err = Call(req, &answer, CallDeadline());
    if (err != ERROR_SUCCESS) return err;
    if (answer.size() != 1 + length) return ERROR_GEN_FAILURE;
    memcpy(report, answer.data() + 1, length);
    return ERROR_SUCCESS;
  }
  DWORD ReadInput(uint8_t* report, size_t length, DWORD milliseconds, DWORD* read) override {
    *read = 0;
    std::vector<uint8_t> req{static_cast<uint8_t>(kRead)};
    // An endless read asks in slices, so that a vanished server is noticed.
    for (;;) {
      DWORD slice = milliseconds == INFINITE ? 1000 : milliseconds;
      std::vector<uint8_t> r = req;
      PutU32(r, slice);
      PutU32(r, static_cast<uint32_t>(length));
      std::vector<uint8_t> answer;
      DWORD err = Call(r, &answer, std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(slice) + CallTimeout());
      if (err == ERROR_SEM_TIMEOUT && milliseconds == INFINITE) continue;
      if (err == ERROR_SEM_TIMEOUT) return ERROR_TIMEOUT;
      if (err != ERROR_SUCCESS) return err;
      if (answer.size() != 1 + length) return ERROR_GEN_FAILURE;
      memcpy(report, answer.data() + 1, length);
      *read = static_cast<DWORD>(length);
      return ERROR_SUCCESS;
    }
  }
  DWORD FlushInput() override {
    std::vector<uint8_t> answer;
    return Call({static_cast<uint8_t>(kFlush)}, &answer, CallDeadline());
  }

 private:
  DWORD Simple(char op, const uint8_t* report, size_t length) {
    std::vector<uint8_t> req{static_cast<uint8_t>(op)};
    PutU32(req, static_cast<uint32_t>(CallTimeout().count()));
    req.insert(req.end(), report, report + length);
    std::vector<uint8_t> answer;
    return Call(req, &answer, CallDeadline());
  }

  // One call on the connection, waiting a second longer than the server,
  // which answers kTimeout itself when its device stalls. A call whose
  // answer never came leaves it on the way, so the connection is given up
  // and later calls fail as the device being gone.
  DWORD Call(const std::vector<uint8_t>& req, std::vector<uint8_t>* answer, Deadline deadline) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return ERROR_DEVICE_NOT_CONNECTED;
    deadline += std::chrono::seconds(1);
    bool timedOut = false;
    if (!SendMessage(fd_, req, deadline, &timedOut) || !ReceiveMessage(fd_, answer, deadline, &timedOut)) {
      close(fd_);
      fd_ = -1;
      return timedOut ? ERROR_SEM_TIMEOUT : ERROR_DEVICE_NOT_CONNECTED;
    }
    if (answer->empty()) return ERROR_GEN_FAILURE;
    return ErrorOf(static_cast<Status>((*answer)[0]));
  }

  std::mutex mutex_;
  int fd_;
  Identity id_;
};

class SocketDevices : public Backend {
 public:
  std::vector<Found> List() override {
    std::vector<Found> found;
    std::string dir = Folder();
    if (dir.empty()) return found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".hid") == 0 && n.find('#') == std::string::npos)
        names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      Identity id;
      const std::string file = dir + "/" + n;
      if (!Query(file, &id) && !(Refused(errno) && ReadIdentityFile(IdentityFileOf(file), &id))) continue;
      found.push_back({MakePath(id.vendor, id.product, kPrefix + Utf8ToWide(n.substr(0, n.size() - 4))), id});
    }
    return found;
  }
  bool Owns(const std::wstring& instance) const override {
    return instance.compare(0, wcslen(kPrefix), kPrefix) == 0;
  }
  DWORD Open(const std::wstring& instance, DWORD access, DWORD share,
             std::shared_ptr<IoObject>* object) override {
    std::string dir = Folder();
    if (dir.empty()) return ERROR_FILE_NOT_FOUND;
    std::string file = dir + "/" + WideToUtf8(instance.substr(wcslen(kPrefix))) + ".hid";
    Identity id;
    if (!Query(file, &id)) return Refused(errno) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    int fd = Connect(file);
    if (fd < 0) return Refused(errno) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> req{static_cast<uint8_t>(kOpen)};
    PutU32(req, access);
    PutU32(req, share);
    std::vector<uint8_t> answer;
    Status s = Exchange(fd, req, &answer, CallDeadline());
    if (s != Status::kOk) {
      close(fd);
      return s == Status::kGone ? ERROR_FILE_NOT_FOUND : ErrorOf(s);
    }
    *object = std::make_shared<SocketHandle>(fd, id);
    return ERROR_SUCCESS;
  }
  std::string NodeOf(const std::wstring& instance) const override {
    return Folder() + "/" + WideToUtf8(instance.substr(wcslen(kPrefix))) + ".hid";
  }

 private:
  // The identity of the device behind socket `file`; false with errno set
  // (0 when the server answered amiss) when there is none.
  static bool Query(const std::string& file, Identity* id) {
    int fd = Connect(file);
    if (fd < 0) return false;
    std::vector<uint8_t> answer;
    Status s = Exchange(fd, {static_cast<uint8_t>(kIdentity)}, &answer, CallDeadline());
    close(fd);
    errno = 0;
    return s == Status::kOk && ReadIdentity(answer, id);
  }
  static bool ReadIdentityFile(const std::string& file, Identity* id) {
    FILE* f = fopen(file.c_str(), "re");
    if (!f) return false;
    char text[128];
    size_t n = fread(text, 1, sizeof text, f);
    fclose(f);
    return ParseIdentityText(std::string_view(text, n), id);
  }
};

}  // namespace

Backend& SocketBackend() {
  static auto* backend = new SocketDevices();
  return *backend;
}

}  // namespace hid
}  // namespace w32
