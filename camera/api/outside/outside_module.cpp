/*
 * Keeps one library handle at most: a load drops the old one first, and a failed load leaves it
 * null.
 */
#include "api/outside/outside_module.h"

#include "api/outside/library_folder.h"

namespace mvcam {

bool OutsideModule::Load(const std::wstring& folder, const wchar_t* fileName, DWORD flags) {
  Unload();
  std::wstring path = PathInFolder(folder, fileName);
  module_ = ::LoadLibraryExW(path.c_str(), nullptr, flags);
  return module_ != nullptr;
}

void OutsideModule::Unload() {
  if (module_) ::FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace mvcam
