// The in-process backend: devices that a simulator object registered in
// this process stands in for.
#include "hid/hid_handle.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace w32 {
namespace hid {

namespace {

// Keeps a process-wide table of simulated devices and offers them through the Backend interface.
// Plugging stores a device under a new number, List puts that number into a path, and Open parses
// it back to find the entry. A VirtualHandle shares ownership of its Plugged entry, so after an
// unplug the entry leaves the table but open handles stay valid and see `present` turn false.
// g_lock guards the table and the counter; reads and writes through a handle run without it.
struct Plugged {
  std::shared_ptr<VirtualDevice> device;
  ShareTable shares;
  std::atomic<bool> present{true};
};

std::mutex g_lock;
// Allocated once and never freed, so the table still exists while other static objects are
// destroyed at exit.
std::map<int, std::shared_ptr<Plugged>>& Devices() {
  static auto* d = new std::map<int, std::shared_ptr<Plugged>>();
  return *d;
}
// Counts up and does not take back the numbers of unplugged devices, so an old path does not lead
// to a newer device.
int g_next = 1;

constexpr wchar_t kPrefix[] = L"virtual&";

class VirtualHandle : public HidHandle {
 public:
  VirtualHandle(std::shared_ptr<Plugged> plugged, uint64_t openId)
      : plugged_(std::move(plugged)), openId_(openId) {}
  // Gives back the share entry that Open took. plugged_ is released only after this body, so the
  // table is still there.
  ~VirtualHandle() override { plugged_->shares.Close(openId_); }

  Identity identity() const override { return plugged_->device->identity(); }
  DWORD SetFeature(const uint8_t* report, size_t length) override {
    if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
    return ErrorOf(plugged_->device->SetFeature(report, length, CallDeadline()));
  }
  DWORD GetFeature(uint8_t* report, size_t length) override {
    if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
    return ErrorOf(plugged_->device->GetFeature(report, length, CallDeadline()));
  }
  DWORD WriteOutput(const uint8_t* report, size_t length) override {
    if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
    return ErrorOf(plugged_->device->WriteOutput(report, length, CallDeadline()));
  }
  DWORD ReadInput(uint8_t* report, size_t length, DWORD milliseconds, DWORD* read) override {
    *read = 0;
    if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
    // An endless read still wakes now and then to notice an unplug.
    for (;;) {
      // A finite read is one wait of its full length, while an endless one repeats waits of 200
      // ms.
      auto slice = milliseconds == INFINITE ? std::chrono::milliseconds(200)
                                            : std::chrono::milliseconds(milliseconds);
      Status s = plugged_->device->ReadInput(report, length, std::chrono::steady_clock::now() + slice);
      // Looked at again before the status: a report that arrives together with an unplug is
      // dropped in favour of the error.
      if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
      if (s == Status::kOk) {
        *read = static_cast<DWORD>(length);
        return ERROR_SUCCESS;
      }
      if (s != Status::kTimeout) return ErrorOf(s);
      // With a limit of 1000 ms the single wait has used it up, so only an endless read goes round
      // again.
      if (milliseconds != INFINITE) return ERROR_TIMEOUT;
    }
  }
  DWORD FlushInput() override {
    if (!plugged_->present) return ERROR_DEVICE_NOT_CONNECTED;
    plugged_->device->FlushInput();
    return ERROR_SUCCESS;
  }

 private:
  std::shared_ptr<Plugged> plugged_;
  uint64_t openId_;
};

class InProcessBackend : public Backend {
 public:
  std::vector<Found> List() override {
    // Held while identity() runs below. std::mutex is not recursive, so a device's identity() must
    // not plug, unplug or list devices.
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Found> found;
    for (const auto& e : Devices()) {
      Identity id = e.second->device->identity();
      found.push_back({MakePath(id.vendor, id.product, kPrefix + std::to_wstring(e.first)), id});
    }
    return found;
  }
  bool Owns(const std::wstring& instance) const override {
    return instance.compare(0, wcslen(kPrefix), kPrefix) == 0;
  }
  DWORD Open(const std::wstring& instance, DWORD access, DWORD share,
             std::shared_ptr<IoObject>* object) override {
    // The instance must be one that Owns accepts, since the prefix is skipped unchecked.
    // "virtual&3" gives 3; text without digits gives 0, a number that is not handed out because
    // counting starts at 1.
    int number = std::wcstol(instance.c_str() + wcslen(kPrefix), nullptr, 10);
    std::shared_ptr<Plugged> plugged;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      auto it = Devices().find(number);
      if (it == Devices().end()) return ERROR_FILE_NOT_FOUND;
      // The copy keeps the entry alive if an unplug erases it once the lock is gone.
      plugged = it->second;
    }
    uint64_t id = plugged->shares.TryOpen(access, share);
    if (id == 0) return ERROR_SHARING_VIOLATION;
    *object = std::make_shared<VirtualHandle>(plugged, id);
    return ERROR_SUCCESS;
  }
  std::string NodeOf(const std::wstring& instance) const override {
    return "in-process device " + WideToUtf8(instance.substr(wcslen(kPrefix)));
  }
};

}  // namespace

Backend& VirtualBackend() {
  static auto* backend = new InProcessBackend();
  return *backend;
}

int PlugVirtualDevice(std::shared_ptr<VirtualDevice> device) {
  auto plugged = std::make_shared<Plugged>();
  // The entry is complete before it enters the table, so List never meets one without its device
  // pointer set.
  plugged->device = std::move(device);
  std::lock_guard<std::mutex> lock(g_lock);
  int n = g_next++;
  Devices()[n] = plugged;
  return n;
}

void UnplugVirtualDevice(int instance) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Devices().find(instance);
  if (it == Devices().end()) return;
  // Set before the erase, which invalidates `it`. Handles hold the same entry, and an endless read
  // sees the flag when its current wait ends.
  it->second->present = false;
  Devices().erase(it);
}

std::wstring VirtualDevicePath(int instance) {
  std::shared_ptr<Plugged> plugged;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Devices().find(instance);
    // An unknown or already unplugged number gives an empty path.
    if (it == Devices().end()) return {};
    plugged = it->second;
  }
  Identity id = plugged->device->identity();
  return MakePath(id.vendor, id.product, kPrefix + std::to_wstring(instance));
}

}  // namespace hid
}  // namespace w32
