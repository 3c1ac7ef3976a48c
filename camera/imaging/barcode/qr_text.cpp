/*
 * Cuts a symbol's bytes at the first NUL, then strips the mark from QR text; null data gives an
 * empty string.
 */
#include "imaging/barcode/qr_text.h"

#include <cstring>

namespace mvcam {

namespace {
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
}  // namespace

std::string SymbolText(const char* data, unsigned length, bool isQr) {
  if (!data) return std::string();
  const void* nul = std::memchr(data, 0, length);
  std::string text(data, nul ? static_cast<const char*>(nul) - data : length);
  if (isQr && text.compare(0, 3, kUtf8Bom) == 0) text.erase(0, 3);
  return text;
}

}  // namespace mvcam
