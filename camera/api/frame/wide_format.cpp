#include "api/frame/wide_format.h"

#include <cwchar>
#include <vector>

namespace mvcam {

std::wstring FormatWideV(const wchar_t* format, va_list args) {
  if (!format) return {};
  // vswprintf cannot say how much room it needs: grow until it fits, and
  // give up on output beyond 64 K characters (the texts here are short).
  for (size_t room = 256; room <= 65536; room *= 4) {
    std::vector<wchar_t> buffer(room);
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n >= 0) return std::wstring(buffer.data(), static_cast<size_t>(n));
  }
  return {};
}

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatWideV(format, args);
  va_end(args);
  return out;
}

}  // namespace mvcam
