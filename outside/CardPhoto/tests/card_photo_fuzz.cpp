// Photo blocks and bitmap files of any content decode or are refused.
#include "card_photo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  card_photo::Picture p;
  if (size >= card_photo::kBlockSize) card_photo::DecodeBlock(data, &p);
  card_photo::DecodePayload(data, size, &p);
  card_photo::FromBitmapFile(data, size, &p);
  return 0;
}
