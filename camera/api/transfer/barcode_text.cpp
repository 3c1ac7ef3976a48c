/*
 * Turns the bytes of a barcode symbol into wide text and copies such text into a caller's fixed
 * buffer.
 */
#include "api/transfer/barcode_text.h"

#include <w32/text.h>
#include <w32/unicode.h>

#include <cstring>
#include <vector>

namespace mvcam {

bool SymbolTextToWide(const std::string& bytes, std::wstring* text) {
  if (bytes.empty()) {
    text->clear();
    return true;
  }
  // UTF-8 is tried first because its strict form rarely fits GBK text by chance, while GBK accepts
  // many UTF-8 sequences.
  if (w32::IsValidUtf8(bytes)) {
    *text = w32::Utf8ToWide(bytes);
    return true;
  }
  const int length = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(936, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  if (MultiByteToWideChar(936, 0, bytes.data(), length, wide.data(), n) != n) return false;
  text->assign(wide.begin(), wide.end());
  return true;
}

void CopyBounded(const std::wstring& text, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return;
  // With capacity 4, "ABCDE" becomes "ABC" and the terminator.
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
}

}  // namespace mvcam
