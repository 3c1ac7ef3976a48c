/*
 * Keeps one record per loaded object and hands out stable handle values for it. Objects are
 * recognised by their link map, callers' handles by the record's number. The mutex guards the
 * records and the two cached handles. It is not recursive, so methods release it before calling
 * one another, and the helpers ending in Locked expect it to be held.
 */
#include "module/module_registry.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace w32 {
namespace module {
namespace {

// Null for a null or unusable handle, which Register passes on as a null module.
link_map* MapOf(void* dl) {
  link_map* map = nullptr;
  if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

std::string Canonical(const char* path) {
  char buf[PATH_MAX];
  if (path && realpath(path, buf)) return buf;
  return path ? path : "";
}

std::string MainProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

HMODULE AsHandle(uintptr_t v) { return reinterpret_cast<HMODULE>(v); }

}  // namespace

// The object is not destroyed at exit, so static destructors that still free libraries find it
// intact.
ModuleRegistry& ModuleRegistry::Instance() {
  static auto* registry = new ModuleRegistry();  // lives to process exit
  return *registry;
}

// The pointer goes into a vector, so it is valid only while the lock is held and until a record is
// added or erased.
ModuleRecord* ModuleRegistry::FindLocked(uintptr_t value) {
  for (auto& r : records_)
    if (r.value == value) return &r;
  return nullptr;
}

// May erase a stale record, which invalidates record pointers obtained earlier.
ModuleRecord* ModuleRegistry::FindByMapLocked(link_map* map) {
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->map != map) continue;
    // A record that holds no reference outlives its object when someone
    // else unloads it, and the loader may give the next object the same
    // link map: a record of another file is forgotten.
    bool unheld = !it->pinned && it->loads == 0;
    if (unheld && map->l_name && *map->l_name && it->hostPath != Canonical(map->l_name)) {
      records_.erase(it);
      return nullptr;
    }
    return &*it;
  }
  return nullptr;
}

HMODULE ModuleRegistry::Main() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (main_) return AsHandle(main_);
  }
  // Opened without the lock, so another thread may have filled main_ meanwhile; hence the second
  // test below.
  void* dl = dlopen(nullptr, RTLD_NOW);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!main_) {
    ModuleRecord r;
    r.value = next_;
    next_ += 0x10;
    r.dl = dl;
    r.map = MapOf(dl);
    r.hostPath = MainProgramPath();
    r.pinned = true;
    // If the object is already recorded, its handle stays in use and the record is pinned.
    if (ModuleRecord* known = FindByMapLocked(r.map)) {
      known->pinned = true;
      main_ = known->value;
    } else {
      records_.push_back(r);
      main_ = r.value;
    }
  }
  return AsHandle(main_);
}

// Finds the layer through the address of its own code. The record is pinned, so FreeLibrary on a
// system library's handle unloads nothing.
HMODULE ModuleRegistry::Self() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (self_) return AsHandle(self_);
  }
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&ModuleRegistry::Instance), &info)) return nullptr;
  void* dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);  // kept: the layer stays loaded
  HMODULE h = Register(dl, false);
  std::lock_guard<std::mutex> lock(mutex_);
  self_ = reinterpret_cast<uintptr_t>(h);
  if (ModuleRecord* r = FindLocked(self_)) r->pinned = true;
  return h;
}

// With addLoad the caller's dlopen reference passes to the record. Without it the caller keeps the
// reference and no load is counted.
HMODULE ModuleRegistry::Register(void* dl, bool addLoad) {
  link_map* map = MapOf(dl);
  if (!map) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (ModuleRecord* r = FindByMapLocked(map)) {
    if (addLoad) {
      if (r->pinned) {
        dlclose(dl);  // the pinned module needs no count
      } else {
        ++r->loads;
        r->dl = dl;  // the same handle for every dlopen of one object
      }
    }
    return AsHandle(r->value);
  }
  ModuleRecord r;
  // Values grow by 0x10 from 0x10000 (0x10000, 0x10010, ...) and are not reused, so a handle to an
  // erased record does not match a newer module.
  r.value = next_;
  next_ += 0x10;
  r.dl = dl;
  r.map = map;
  r.hostPath = Canonical(map->l_name && *map->l_name ? map->l_name : nullptr);
  if (r.hostPath.empty()) r.hostPath = MainProgramPath();
  r.loads = addLoad ? 1 : 0;
  records_.push_back(r);
  return AsHandle(r.value);
}

HMODULE ModuleRegistry::FromAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
    return nullptr;
  // The loader gives the main program an empty name.
  if (!map->l_name || !*map->l_name) return Main();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ModuleRecord* r = FindByMapLocked(map)) return AsHandle(r->value);
  }
  void* dl = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
  if (!dl) return nullptr;
  HMODULE h = Register(dl, false);
  dlclose(dl);  // only a probe: the record holds no reference of its own
  std::lock_guard<std::mutex> lock(mutex_);
  if (ModuleRecord* r = FindLocked(reinterpret_cast<uintptr_t>(h))) {
    // The probe's handle must not stay in a record without loads. If another thread has counted a
    // load meanwhile, dl belongs to that load and stays.
    if (r->loads == 0 && !r->pinned) r->dl = nullptr;
  }
  return h;
}

// Copies the record under the lock, so callers can use it while the registry changes.
bool ModuleRegistry::Find(HMODULE h, ModuleRecord* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  ModuleRecord* r = FindLocked(reinterpret_cast<uintptr_t>(h));
  if (!r) return false;
  *out = *r;
  return true;
}

void ModuleRegistry::Pin(HMODULE h) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ModuleRecord* r = FindLocked(reinterpret_cast<uintptr_t>(h))) r->pinned = true;
}

ModuleRegistry::Release ModuleRegistry::Unload(HMODULE h) {
  void* toClose = nullptr;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ModuleRecord* r = FindLocked(reinterpret_cast<uintptr_t>(h));
    if (!r) return Release::kUnknown;
    // No reference is left to give back, so calling dlclose here would take one that belongs to
    // someone else.
    if (r->pinned || r->loads == 0) return Release::kNoChange;
    --r->loads;
    // Every load took its own dlopen reference; give one back.
    toClose = r->dl;
    path = r->hostPath;
  }
  // Library destructors may run here and call back into the registry, which would deadlock if the
  // lock were held.
  dlclose(toClose);
  // Still loaded (by another load, or as a dependency)? Then keep the record
  // so its handle stays the same.
  void* probe = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  std::lock_guard<std::mutex> lock(mutex_);
  // Searched for again, as the vector may have changed while unlocked.
  auto it = std::find_if(records_.begin(), records_.end(),
                         [&](const ModuleRecord& r) { return r.value == reinterpret_cast<uintptr_t>(h); });
  if (probe) {
    // Example: a count of 1 drops to 0 but another library still needs the object. The record
    // stays without a dlopen handle, and a later load gets the same module value.
    if (it != records_.end() && it->loads == 0) it->dl = nullptr;
  } else if (it != records_.end() && it->loads == 0) {
    // The count is tested again because another thread may have loaded the module since.
    records_.erase(it);
  }
  if (probe) dlclose(probe);
  return Release::kClosed;
}

}  // namespace module
}  // namespace w32
