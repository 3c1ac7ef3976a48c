// The modules this process knows by handle: each is one loaded host
// library (or the main program), numbered as a small HMODULE value, with the
// count of LoadLibrary calls that FreeLibrary has not yet undone.
#pragma once

#include <w32/types.h>

#include <link.h>

#include <mutex>
#include <string>
#include <vector>

namespace w32 {
namespace module {

struct ModuleRecord {
  uintptr_t value = 0;      // the HMODULE
  void* dl = nullptr;       // dlopen handle (one reference per load)
  link_map* map = nullptr;  // identifies the loaded object
  std::string hostPath;     // canonical host path
  int loads = 0;            // LoadLibrary calls not yet freed
  bool pinned = false;      // the layer, the main program, or pinned
};

class ModuleRegistry {
 public:
  static ModuleRegistry& Instance();

  HMODULE Self();
  HMODULE Main();

  // The handle of a loaded object, recording it when new; `addLoad` counts
  // one LoadLibrary (whose dlopen reference `dl` the record then owns).
  HMODULE Register(void* dl, bool addLoad);
  // The handle of the object that holds `address`, or null.
  HMODULE FromAddress(const void* address);
  bool Find(HMODULE h, ModuleRecord* out);
  void Pin(HMODULE h);

  enum class Release { kUnknown, kNoChange, kClosed };
  // Undoes one load; dlclose runs here, outside the registry lock.
  Release Unload(HMODULE h);

 private:
  ModuleRegistry() = default;
  ModuleRecord* FindLocked(uintptr_t value);
  ModuleRecord* FindByMapLocked(link_map* map);

  std::mutex mutex_;
  std::vector<ModuleRecord> records_;
  uintptr_t next_ = 0x10000;
  uintptr_t self_ = 0;
  uintptr_t main_ = 0;
};

}  // namespace module
}  // namespace w32
