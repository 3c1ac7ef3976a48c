// Arbitrary text as UpdateInfo.xml through the signature check: it must
// never crash, and without the signer's key it must never pass.
#include "update_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string xml(reinterpret_cast<const char*>(data), size);
  // A fixed 32-byte public key: no input can carry a signature made for it.
  static const std::string key = "WGZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmY=";
  if (update::VerifyDescriptionText(xml, key) == update::UpdateCheck::kOk) abort();
  return 0;
}
