// The identity a device server leaves beside its socket: any text gives
// eight words or is refused, and what is given writes back to the same
// words.
#include <w32/hid_virtual.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  w32::hid::Identity id;
  if (!w32::hid::wire::ParseIdentityText(std::string_view(reinterpret_cast<const char*>(data), size), &id)) return 0;
  w32::hid::Identity again;
  if (!w32::hid::wire::ParseIdentityText(w32::hid::wire::IdentityText(id), &again) || again.vendor != id.vendor ||
      again.product != id.product || again.featureLength != id.featureLength)
    std::abort();
  return 0;
}
