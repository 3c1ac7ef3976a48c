/*
 * Decides which entries become pages: type codes 0 to 7 pass, the placeholder and PDF (8) do not.
 */
#include "StringAndFilePro.h"
#include "api/multipage/multipage_list.h"
#include "api/multipage/multipage_writers.h"

namespace mvcam {

bool IsPageEntry(const std::wstring& entry) {
  if (entry == kPagePlaceholder) return false;
  int type = CStringAndFilePro::CheckFileType(entry.c_str());
  return type >= 0 && type <= 7;
}

}  // namespace mvcam
