#include "vendor_library.h"

#include <w32/unicode.h>

#include <cstdio>

namespace adapters {

bool VendorLibrary::Load(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  ForgetLocked();
  module_ = LoadLibraryA(path.c_str());
  if (!module_) {
    std::fputs("LoadLibrary failed\n", stdout);
    std::fflush(stdout);
    return false;
  }
  return true;
}

void VendorLibrary::Unload() {
  std::lock_guard<std::mutex> lock(lock_);
  ForgetLocked();
}

void VendorLibrary::ForgetLocked() {
  cache_.clear();
  // The handle is only forgotten once the library really let go of it.
  if (module_ && FreeLibrary(module_)) module_ = nullptr;
}

bool VendorLibrary::loaded() const {
  std::lock_guard<std::mutex> lock(lock_);
  return module_ != nullptr;
}

FARPROC VendorLibrary::GetProc(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  if (!module_) return nullptr;
  auto it = cache_.find(name);
  if (it != cache_.end()) return it->second;
  FARPROC address = lookup_(module_, name);
  if (address) cache_.emplace(name, address);
  return address;
}

std::string VendorLibrary::ModuleDirectory(const void* anchor) {
  // Read whole: a fixed buffer would cut a deep folder and load the wrong file.
  return CutDirectory(w32::WideToUtf8(w32::ModulePathOf(anchor)));
}

std::string VendorLibrary::CutDirectory(const std::string& modulePath) {
  size_t slash = modulePath.find_last_of('\\');
  if (slash == std::string::npos || slash == 0) return modulePath;
  return modulePath.substr(0, slash);
}

}  // namespace adapters
