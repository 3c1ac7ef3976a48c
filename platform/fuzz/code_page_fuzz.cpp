// Bytes decoded from GBK and UTF-8 into wide text, and that text encoded
// back: nothing crashes, and UTF-8 that decoded cleanly comes back the same.
#include "text/code_page_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (UINT page : {936u, 65001u}) {
    std::wstring wide;
    w32::DecodeResult decoded = w32::DecodeCodePage(page, bytes, wide);
    std::string back;
    w32::EncodeResult encoded = w32::EncodeCodePage(page, wide, "", back);
    if (page == 65001 && decoded.supported && !decoded.invalid && encoded.supported && !encoded.invalid &&
        back != bytes)
      __builtin_trap();
  }
  // Wide text from the same bytes (any 32-bit value, surrogates included).
  std::wstring wide;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t v = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                 uint32_t(data[i + 3]) << 24;
    wide.push_back(static_cast<wchar_t>(v & 0x1FFFFF));
  }
  for (UINT page : {936u, 65001u}) {
    std::string out;
    w32::EncodeCodePage(page, wide, "?", out);
  }
  return 0;
}
