// The hive file reader on arbitrary bytes: whatever it accepts must write
// back to text that reads as the same hive.
#include "reg/hive.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto hive = w32::reg::Hive::Parse(text);
  if (!hive) return 0;
  std::string once = hive->Serialise();
  auto again = w32::reg::Hive::Parse(once);
  if (!again || again->Serialise() != once) std::abort();
  return 0;
}
