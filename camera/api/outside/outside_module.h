// One outside library loaded by full path from a folder and bound by name;
// unloaded when the object goes.
#pragma once

#include <w32/module.h>

#include <string>

namespace mvcam {

class OutsideModule {
 public:
  OutsideModule() = default;
  ~OutsideModule() { Unload(); }
  OutsideModule(const OutsideModule&) = delete;
  OutsideModule& operator=(const OutsideModule&) = delete;

  // Loads `fileName` ("CardReader.dll") from `folder` (with or without a
  // trailing separator); any library held before is unloaded first.
  bool Load(const std::wstring& folder, const wchar_t* fileName, DWORD flags = 0);
  bool loaded() const { return module_ != nullptr; }
  void Unload();

  // The entry point `name` cast to its type; null when missing or unloaded.
  template <class Fn>
  Fn Find(const char* name) const {
    return module_ ? reinterpret_cast<Fn>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace mvcam
