/*
 * Finds the folder by the address of a static inside this very module, and joins folder and file
 * names.
 */
#include "api/outside/library_folder.h"

#include <w32/module.h>

namespace mvcam {

std::wstring LibraryFolder() {
  static const char anchor = 0;
  return w32::ModuleFolderOf(&anchor);
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& fileName) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + fileName;
}

}  // namespace mvcam
