// Base64 text from callers: any text decodes, and what is encoded decodes
// back to the same bytes; the copy to a caller's buffer respects its size.
#include "api/base64/base64_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> decoded = mvcam::DecodeBase64(text.c_str());
  const std::string again = mvcam::EncodeBase64(data, size);
  if (mvcam::DecodeBase64(again.c_str()) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  const std::string reencoded = mvcam::EncodeBase64(decoded.data(), decoded.size());
  if (mvcam::DecodeBase64(reencoded.c_str()) != decoded) __builtin_trap();
  std::vector<char> buffer(size % 97 + 1);
  mvcam::CopyBase64Text(&again, buffer.data(), static_cast<int>(buffer.size()));
  return 0;
}
