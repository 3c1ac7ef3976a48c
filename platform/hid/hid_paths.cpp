// HID interface paths, the call bound, and status codes shared by the
// backends.
#include "hid/hid_handle.h"

#include <w32/error.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>

namespace w32 {
namespace hid {

namespace {
// Builds and parses HID interface paths, bounds device calls in time and decides whether opens may
// coexist. MakePath and InstanceOf must agree on the '#' fields, since a listed path comes back
// through InstanceOf when it is opened. ShareTable keeps its list of opens under its own mutex:
// TryOpen adds an entry and Close removes it by id.
constexpr wchar_t kClassSuffix[] = L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

std::wstring MakePath(uint16_t vendor, uint16_t product, const std::wstring& instance) {
  wchar_t head[64];
  // The head takes 26 characters with 4-digit ids, well within 64.
  swprintf(head, 64, L"\\\\?\\hid#vid_%04x&pid_%04x#", vendor, product);
  return head + instance + kClassSuffix;
}

bool InstanceOf(std::wstring_view path, std::wstring* instance) {
  if (path.size() < 8) return false;
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (!sep(path[0]) || !sep(path[1]) || (path[2] != L'?' && path[2] != L'.') || !sep(path[3]))
    return false;
  std::wstring rest(path.substr(4));
  // Lower case makes matching case-blind, and the returned instance is lower case too.
  for (auto& c : rest) c = static_cast<wchar_t>(towlower(c));
  if (rest.compare(0, 4, L"hid#") != 0) return false;
  // In "hid#vid_1234&pid_00ab#hidraw0#{...}" the separators are at 21 and 29, giving the 7
  // characters "hidraw0".
  size_t second = rest.find(L'#', 4);
  if (second == std::wstring::npos) return false;
  size_t third = rest.find(L'#', second + 1);
  if (third == std::wstring::npos) return false;
  *instance = rest.substr(second + 1, third - second - 1);
  return !instance->empty();
}

DWORD ErrorOf(Status status) {
  switch (status) {
    case Status::kOk: return ERROR_SUCCESS;
    case Status::kRefused: return ERROR_SHARING_VIOLATION;
    case Status::kGone: return ERROR_DEVICE_NOT_CONNECTED;
    case Status::kTimeout: return ERROR_SEM_TIMEOUT;
    default: return ERROR_GEN_FAILURE;
  }
}

// The environment is read on every call; unset, non-numeric, zero or negative values give 5000 ms.
std::chrono::milliseconds CallTimeout() {
  if (const char* v = getenv("W32_HID_TIMEOUT_MS")) {
    long ms = strtol(v, nullptr, 10);
    if (ms > 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(5000);
}

Deadline CallDeadline() { return std::chrono::steady_clock::now() + CallTimeout(); }

// Returns 0 on a conflict, otherwise the id to pass to Close.
uint64_t ShareTable::TryOpen(DWORD access, DWORD share) {
  auto reads = [](DWORD a) { return (a & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0; };
  auto writes = [](DWORD a) { return (a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0; };
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : opens_) {
    // Sharing is checked both ways: the new access against earlier share modes, then earlier
    // access against the new share mode. After a read open sharing only reads, a write open fails
    // whatever it shares.
    if (reads(access) && !(e.share & FILE_SHARE_READ)) return 0;
    if (writes(access) && !(e.share & FILE_SHARE_WRITE)) return 0;
    if (reads(e.access) && !(share & FILE_SHARE_READ)) return 0;
    if (writes(e.access) && !(share & FILE_SHARE_WRITE)) return 0;
  }
  opens_.push_back({next_, access, share});
  return next_++;
}

void ShareTable::Close(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = opens_.begin(); it != opens_.end(); ++it) {
    if (it->id == id) {
      opens_.erase(it);
      return;
    }
  }
}

size_t ShareTable::OpenCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opens_.size();
}

}  // namespace hid
}  // namespace w32
