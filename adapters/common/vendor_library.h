// The loader the adapters share for their outside library: loaded by path
// at the adapter's start, entry points looked up by name on first use and
// kept once found. A wrapper whose entry point is missing calls nothing and
// answers kMissingEntry (null for a text, nothing for no result).
#pragma once

#include <w32/module.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace adapters {

// What a wrapper answers when its outside library or entry point is missing.
constexpr int kMissingEntry = -99;

class VendorLibrary {
 public:
  // How a name is looked up in the library (GetProcAddress, or a counting
  // lookup in tests).
  using Lookup = FARPROC (*)(HMODULE module, const char* name);

  explicit VendorLibrary(Lookup lookup = &GetProcAddress) : lookup_(lookup) {}
  ~VendorLibrary() { Unload(); }
  VendorLibrary(const VendorLibrary&) = delete;
  VendorLibrary& operator=(const VendorLibrary&) = delete;

  // Empties the cache, frees the library loaded before and loads the one at
  // `path` (UTF-8). False, with "LoadLibrary failed" on standard output,
  // when it cannot be loaded.
  bool Load(const std::string& path);
  // Empties the cache and frees the library.
  void Unload();
  bool loaded() const;

  // The entry point's address, null when it or the library is missing.
  // Found addresses are kept; a missing name is looked up every time.
  FARPROC GetProc(const char* name);
  template <class Fn>
  Fn* Proc(const char* name) {
    return reinterpret_cast<Fn*>(GetProc(name));
  }

  // Calls the entry point of type Fn (which answers an int), or answers
  // kMissingEntry without calling anything.
  template <class Fn, class... Args>
  int Call(const char* name, Args... args) {
    Fn* fn = Proc<Fn>(name);
    return fn ? fn(args...) : kMissingEntry;
  }

  // The folder of the module that holds `anchor` (an address inside the
  // adapter), without a trailing backslash, in Windows form.
  static std::string ModuleDirectory(const void* anchor);
  // A module path cut before its last backslash; returned whole when it has
  // none, or only the first character is one.
  static std::string CutDirectory(const std::string& modulePath);

 private:
  void ForgetLocked();

  Lookup lookup_;
  mutable std::mutex lock_;  // outside libraries call back on their own threads
  HMODULE module_ = nullptr;
  std::unordered_map<std::string, FARPROC> cache_;
};

}  // namespace adapters
