// The one wrapper of the text twins: hexadecimal arguments are decoded
// before the binary export runs and its outputs encoded after it.
#pragma once

#include "frame.h"

#include <cstring>
#include <vector>

namespace wel32 {

// A text argument as bytes (at most `n`; a bad digit leaves zeros, as a
// failed a_hex leaves its buffer).
class HexIn {
 public:
  HexIn(const char* text, size_t n) : bytes_(n) {
    if (text && std::strlen(text) >= 2 * n) DecodeHex(text, n, bytes_.data());
  }
  unsigned char* get() { return bytes_.data(); }

 private:
  std::vector<unsigned char> bytes_;
};

// An output buffer whose first `count()` bytes become text with a
// terminating zero when the twin returns.
class HexOut {
 public:
  explicit HexOut(size_t capacity) : bytes_(capacity) {}
  unsigned char* get() { return bytes_.data(); }
  // Writes 2n digits and, when asked, a zero.
  void Emit(char* text, size_t n, bool terminate = true) const {
    if (!text) return;
    EncodeHex(bytes_.data(), std::min(n, bytes_.size()), text);
    if (terminate) text[2 * std::min(n, bytes_.size())] = '\0';
  }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace wel32
