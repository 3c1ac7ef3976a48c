/*
 * Reads twelve bytes at the reader's current position, puts the position back and compares them
 * with known signatures, two-byte marks first and longer ones after.
 */
#include "base/ca_image_type.h"

#include <cstring>

int CA_DetectImageType(ICA_StreamReader* reader) {
  if (!reader) return CA_IMAGE_UNKNOWN;
  const int saved = reader->GetPosition();
  uint8_t h[12];
  const bool ok = reader->ReadBlock(h, 12);
  // Restored before the result is tested, so a short read leaves the position unchanged too.
  reader->SetPosition(saved);
  if (!ok) return CA_IMAGE_UNKNOWN;

  if (h[0] == 0x30 && h[1] == 0x82) return CA_IMAGE_SEAL;
  if (h[0] == 'B' && h[1] == 'M') return CA_IMAGE_BMP;
  if (h[0] == 'E' && h[1] == 'P') return CA_IMAGE_TIFF;
  // A "GI" start that is neither GIF87a nor GIF89a leaves this chain, matches none of the
  // signatures below and ends as unknown.
  if (h[0] == 'G' && h[1] == 'I') {
    if (h[2] == 'F' && h[3] == '8' && (h[4] == '7' || h[4] == '9') && h[5] == 'a') return CA_IMAGE_GIF;
  } else if ((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M')) {
    return CA_IMAGE_TIFF;
  } else if (h[0] == 0xFF && h[1] == 0xD8) {
    return CA_IMAGE_JPEG;
  }

  static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kJp2Box[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJp2Sig[4] = {0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
  static const uint8_t kJbig2[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(h, kPng, 8) == 0) return CA_IMAGE_PNG;
  if (std::memcmp(h, kJp2Box, 12) == 0) return CA_IMAGE_JPX;
  if (std::memcmp(h, kJp2Sig, 4) == 0) return CA_IMAGE_JPX;
  if (std::memcmp(h, kJ2k, 4) == 0 && h[4] == 0x00) return CA_IMAGE_JPX;
  if (std::memcmp(h, kJbig2, 8) == 0) return CA_IMAGE_JBIG2;
  // Bytes 4 to 7 hold the RIFF size, which varies from file to file, so they are not compared.
  if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0) return CA_IMAGE_WEBP;
  return CA_IMAGE_UNKNOWN;
}
