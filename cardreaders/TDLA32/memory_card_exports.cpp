// The SLE4442 and SLE4428 exports (one family each over the shared
// implementation), the 24Cxx exports and the card type detection.
#include "exports.h"
#include "memory_cards.h"
#include "readers.h"

#include <cstring>
#include <vector>

using namespace tdla32;

namespace {

// The hex twins: `bytes` bytes read from or converted to upper-case hex.
void ToHex(const unsigned char* bytes, int count, char* out) {
  // Writes two digits per byte, so out must hold at least 2 * count characters. A null out skips
  // the conversion and leaves the caller's return code as it was.
  if (out) HexToStr(bytes, count, out);
}

// The count is in bytes, so text must supply 2 * count digits; the callers check this with strlen
// first. A null text gives count zero bytes, and a count of zero or less gives an empty vector.
std::vector<unsigned char> FromHex(const char* text, int count) {
  std::vector<unsigned char> bytes(static_cast<size_t>(count > 0 ? count : 0));
  if (text && count > 0) StrToHex(text, 2 * count, bytes.data());
  return bytes;
}

}  // namespace

// Both families have the same fourteen exports; FAMILY is 4442 or 4428.
#define SLE_EXPORTS(FAMILY)                                                                           \
  TDLA32_API int ICC_Reader_##FAMILY##_PowerOn(int handle, unsigned char* answer) {                   \
    return SlePowerOn(kSle##FAMILY, handle, answer);                                                  \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_PowerOnHEX(int handle, char* hex) {                            \
    unsigned char answer[32] = {0};                                                                   \
    int rc = SlePowerOn(kSle##FAMILY, handle, answer);                                                \
    if (rc == 0) ToHex(answer, 4, hex);                                                               \
    return rc;                                                                                        \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_PowerOff(int handle) { return SlePowerOff(kSle##FAMILY, handle); } \
  TDLA32_API int ICC_Reader_##FAMILY##_Read(int handle, int address, int count, unsigned char* out) { \
    return SleRead(kSle##FAMILY, handle, address, count, out);                                        \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_Write(int handle, int address, int count,                      \
                                             const unsigned char* data) {                             \
    return SleWrite(kSle##FAMILY, handle, address, count, data);                                      \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_Verify(int handle, const unsigned char* code) {                \
    return SleVerify(kSle##FAMILY, handle, code);                                                     \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_VerifyHEX(int handle, const char* hex) {                       \
    if (!hex || strlen(hex) < 2u * kSle##FAMILY.codeBytes) return kBadArgument;                       \
    return SleVerify(kSle##FAMILY, handle, FromHex(hex, kSle##FAMILY.codeBytes).data());              \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_Change(int handle, const unsigned char* code) {                \
    return SleChange(kSle##FAMILY, handle, code);                                                     \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_ChangeHEX(int handle, const char* hex) {                       \
    if (!hex || strlen(hex) < 2u * kSle##FAMILY.codeBytes) return kBadArgument;                       \
    return SleChange(kSle##FAMILY, handle, FromHex(hex, kSle##FAMILY.codeBytes).data());              \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_ReadProtect(int handle, int start, int count, unsigned char* out) { \
    return SleReadProtect(kSle##FAMILY, handle, start, count, out);                                   \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_WriteProtect(int handle, int address, int count,               \
                                                    const unsigned char* data) {                      \
    return SleWriteProtect(kSle##FAMILY, handle, address, count, data);                               \
  }                                                                                                   \
  TDLA32_API int ICC_Reader_##FAMILY##_ReadCount(int handle) { return SleReadCount(kSle##FAMILY, handle); }

// Each use pastes the family number into both the export names and the kSle constant, so 4442
// yields ICC_Reader_4442_Read working on kSle4442. VerifyHEX and ChangeHEX return kBadArgument for
// a text shorter than two digits per code byte, before any card command, and ignore extra digits.
// The temporary vector from FromHex lives until the call it feeds returns. ReadHEX and WriteHEX
// stay outside the macro because the families count differently.
SLE_EXPORTS(4442)
SLE_EXPORTS(4428)
#undef SLE_EXPORTS

// The SLE4442 hex twins count in bytes.
TDLA32_API int ICC_Reader_4442_ReadHEX(int handle, int address, int count, char* hex) {
  // The extra byte keeps the vector non-empty, so data() is a real pointer even for a count of
  // zero or less. The count itself goes on unchanged, leaving its range to SleRead.
  std::vector<unsigned char> bytes(static_cast<size_t>(count > 0 ? count : 0) + 1);
  int rc = SleRead(kSle4442, handle, address, count, bytes.data());
  // The hex output is written only after a successful read; on an error it keeps its old content.
  if (rc == 0) ToHex(bytes.data(), count, hex);
  return rc;
}

TDLA32_API int ICC_Reader_4442_WriteHEX(int handle, int address, int count, const char* hex) {
  // Each byte needs two digits, so a count of 3 requires at least 6 characters. Checking here
  // keeps StrToHex from reading past the end of the text.
  if (count > 0 && (!hex || strlen(hex) < 2u * static_cast<size_t>(count))) return kBadArgument;
  return SleWrite(kSle4442, handle, address, count, FromHex(hex, count).data());
}

// The SLE4428 hex twins count in hex digits: address/2 and count/2 bytes.
TDLA32_API int ICC_Reader_4428_ReadHEX(int handle, int address, int count, char* hex) {
  // Address and count are both halved: address 32 with count 8 reads 4 bytes from byte 16. Odd
  // values round down, so a count of 9 also reads 4 bytes and a count of 1 reads none. Passing
  // byte counts, as for the 4442 twin, would read half the data from the wrong place.
  const int bytesCount = count / 2;
  std::vector<unsigned char> bytes(static_cast<size_t>(bytesCount > 0 ? bytesCount : 0) + 1);
  int rc = SleRead(kSle4428, handle, address / 2, bytesCount, bytes.data());
  if (rc == 0) ToHex(bytes.data(), bytesCount, hex);
  return rc;
}

TDLA32_API int ICC_Reader_4428_WriteHEX(int handle, int address, int count, const char* hex) {
  const int bytesCount = count / 2;
  // The check uses the rounded count, so a count of 9 is satisfied by 8 digits, and the ninth is
  // ignored.
  if (bytesCount > 0 && (!hex || strlen(hex) < 2u * static_cast<size_t>(bytesCount))) return kBadArgument;
  return SleWrite(kSle4428, handle, address / 2, bytesCount, FromHex(hex, bytesCount).data());
}

TDLA32_API int ICC_Reader_24c_PowerOn(int handle, unsigned char* answer, int kind) {
  // The kind is passed along with every 24Cxx call; nothing here remembers the one given at
  // power-on.
  return EepromPowerOn(handle, answer, kind);
}

TDLA32_API int ICC_Reader_24c_PowerOff(int handle, int kind) { return EepromPowerOff(handle, kind); }

TDLA32_API int ICC_Reader_24c_Read(int handle, int address, int count, unsigned char* out, int kind) {
  return EepromRead(handle, address, count, out, kind);
}

TDLA32_API int ICC_Reader_24c_Write(int handle, int address, int count, const unsigned char* data, int kind) {
  return EepromWrite(handle, address, count, data, kind);
}

TDLA32_API int ICC_Reader_DisCardType(int handle) {
  unsigned char answer[64] = {0};
  // The CPU card test comes first, and a result above 2 ends the detection with 1 before any
  // memory card command is sent. Only the return value counts here; the answer bytes are not
  // looked at.
  if (ICC_Reader_pre_PowerOn(handle, 0x01, answer) > 2) return 1;
  static const unsigned char k4428[4] = {0x92, 0x23, 0x10, 0x91};
  static const unsigned char k4442[4] = {0xA2, 0x13, 0x10, 0x91};
  // Clearing the buffer before each probe makes sure the comparison sees only bytes from that
  // probe, not leftovers of the previous one.
  memset(answer, 0, sizeof(answer));
  // Power-on success alone is not enough: the first four answer bytes must also match the family's
  // pattern. A mismatch falls through to the 4442 probe, which returns 3 on a match, and 0 means
  // that no test succeeded.
  if (SlePowerOn(kSle4428, handle, answer) == 0 && memcmp(answer, k4428, 4) == 0) return 2;
  memset(answer, 0, sizeof(answer));
  if (SlePowerOn(kSle4442, handle, answer) == 0 && memcmp(answer, k4442, 4) == 0) return 3;
  return 0;
}
