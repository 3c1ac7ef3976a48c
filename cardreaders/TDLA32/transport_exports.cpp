// Exports of reader handles and hex text.
#include "exports.h"
#include "readers.h"

#include <cstdio>
#include <cstring>

TDLA32_API int ICC_Reader_Open(const char* portName) { return tdla32::OpenReader(portName); }

TDLA32_API int ICC_Reader_Close(int handle) { return tdla32::CloseReader(handle); }

// The buffer must hold 33 bytes, the 32 characters and the terminator.
TDLA32_API int ICC_Reader_Libinfo(char* out) {
  if (!out) return 0;
  // Fields at columns 0, 16 and 30, padded with spaces: 32 characters.
  memcpy(out, "QX-OS           QX580         V1", 33);
  return 0;
}

namespace {

int Nibble(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // '0' and anything that is no hex digit
}

}  // namespace

// Two characters make one byte, and an odd last one is ignored: length 5 writes 2 bytes. Bad
// digits count as 0, so "7G" becomes 0x70 without an error.
TDLA32_API int StrToHex(const char* hexText, int length, unsigned char* out) {
  if (!hexText || !out) return 0;
  for (int i = 0; i < length / 2; ++i)
    out[i] = static_cast<unsigned char>(Nibble(hexText[2 * i]) << 4 | Nibble(hexText[2 * i + 1]));
  return 0;
}

// The buffer needs 2 * count + 1 bytes.
TDLA32_API int HexToStr(const unsigned char* bytes, int count, char* out) {
  if (!out) return 0;
  // Terminated first, so that null bytes or a count of 0 or less give an empty string.
  out[0] = 0;
  if (!bytes) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  if (count > 0) out[2 * count] = 0;
  return 0;
}
