// Stand-in for the ID card photo decoder UnPack.dll: Unpack decodes the
// 1024-byte photo block into the 38862-byte bitmap file image (README.md).
#include "card_photo.h"
#include "script.h"

#include <cstring>

namespace {

constexpr char kScript[] = "UNPACK_SCRIPT";

int Unpack(const unsigned char* photo, unsigned char* bitmap) {
  standin::Script script = standin::Script::Load(kScript);
  if (script.Has("result")) {
    int forced = static_cast<int>(script.Int("result", 0));
    standin::Journal(kScript, "Unpack -> %d", forced);
    return forced;
  }
  card_photo::Picture picture;
  if (!photo || !bitmap || !card_photo::DecodeBlock(photo, &picture)) {
    standin::Journal(kScript, "Unpack -> -1");
    return -1;
  }
  std::vector<uint8_t> file = card_photo::ToBitmapFile(picture);
  memcpy(bitmap, file.data(), file.size());
  standin::Journal(kScript, "Unpack -> 1");
  return 1;
}

}  // namespace

STANDIN_ENTRY("UNPACK_SCRIPT", Unpack, Unpack);
