// Contactless memory cards: sector authentication and keys, 16-byte blocks
// and value blocks, Ultralight pages, and card emulation with its NDEF
// message.
#include "exports.h"
#include "ndef.h"
#include "reader_command.h"
#include "readers.h"
#include "transport.h"

#include <cstring>
#include <vector>

using namespace tdla32;

namespace {

constexpr int kMarkers = -1;
constexpr int kMalformed = -100;
// Valid sector numbers are 0 to 39.
constexpr int kSectors = 40;
constexpr size_t kBlock = 16;

bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// A command answered by its status; `markerCode` for bad marker bytes.
int Status(int handle, uint8_t command, const std::vector<uint8_t>& data, int markerCode, Report* reply = nullptr) {
  // Status bytes are 0 to 255 and the marker codes are negative, so callers can tell them apart in
  // one int.
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data.data(), data.size(), &r) || !MarkersOk(r)) return markerCode;
  // Filled for a refused command too, so a caller has to look at the status before using the data.
  if (reply) *reply = r;
  return r[3];
}

// Serves authentication and key loading alike. A null key gives a two-byte request, selector and
// sector; a key makes it eight bytes. Callers that require a key must therefore check for null
// themselves.
int KeyCommand(int handle, uint8_t command, unsigned char selector, unsigned char sector, const unsigned char* key) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (sector >= kSectors) return kBadArgument;
  std::vector<uint8_t> data{selector, sector};
  if (key) data.insert(data.end(), key, key + 6);
  return Status(handle, command, data, kMarkers);
}

// Lowest byte first, the order of a value block: 0x12345678 is appended as 78 56 34 12.
void PutLe(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int ValueCommand(int handle, uint8_t command, unsigned char block, const std::vector<uint8_t>& tail) {
  if (!HandleIsValid(handle)) return kBadHandle;
  std::vector<uint8_t> data{block};
  data.insert(data.end(), tail.begin(), tail.end());
  int rc = Status(handle, command, data, kMarkers);
  // The marker code passes through unchanged, while every status other than 0 is folded into
  // kBadArgument below.
  if (rc == kMarkers) return rc;
  return rc == 0 ? 0 : kBadArgument;
}

// A value block holds the value, its complement and the value again, then an address byte stored
// as itself, complement, itself, complement. Value 100 at address 4 reads 64 00 00 00 9B FF FF FF
// 64 00 00 00 04 FB 04 FB.
bool ValidValueBlock(const uint8_t* b) {
  for (int i = 0; i < 4; ++i)
    if (b[i] != b[8 + i] || b[i] != static_cast<uint8_t>(~b[4 + i])) return false;
  return b[12] == b[14] && b[13] == b[15] && b[13] == static_cast<uint8_t>(~b[12]);
}

}  // namespace

TDLA32_API int PICC_Reader_Authentication(int handle, unsigned char selector, unsigned char sector) {
  // The null key selects the short request, which carries no key.
  return KeyCommand(handle, 0x44, selector, sector, nullptr);
}

TDLA32_API int PICC_Reader_Authentication_Pass(int handle, unsigned char selector, unsigned char sector,
                                               const unsigned char* key) {
  // KeyCommand would take a null key as the request without one, so it is stopped before that. A
  // bad handle still takes precedence over the bad argument.
  if (!key) return HandleIsValid(handle) ? kBadArgument : kBadHandle;
  return KeyCommand(handle, 0x44, selector, sector, key);
}

TDLA32_API int PICC_Reader_LoadKey(int handle, unsigned char selector, unsigned char sector,
                                   const unsigned char* key) {
  if (!key) return HandleIsValid(handle) ? kBadArgument : kBadHandle;
  return KeyCommand(handle, 0x4C, selector, sector, key);
}

TDLA32_API int PICC_Reader_LoadKeyHEX(int handle, unsigned char selector, unsigned char sector, const char* keyHex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // Exactly 12 digits, because they are decoded into the six bytes of key.
  if (!keyHex || strlen(keyHex) != 12) return kBadArgument;
  unsigned char key[6];
  StrToHex(keyHex, 12, key);
  return KeyCommand(handle, 0x4C, selector, sector, key);
}

TDLA32_API int PICC_Reader_Read(int handle, unsigned char block, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  int rc = Status(handle, 0x46, {block}, kMalformed, &r);
  // A negative code or the terminal's status; out is left untouched in both cases.
  if (rc != 0) return rc;
  // The block starts at byte 5 of the report and fits in it, so no continuation is read.
  if (out) memcpy(out, r.data() + 5, kBlock);
  return 0;
}

TDLA32_API int PICC_Reader_ReadHEX(int handle, unsigned char block, char* hex) {
  unsigned char bytes[kBlock];
  int rc = PICC_Reader_Read(handle, block, bytes);
  // Converted only after success, since bytes is not initialised before the read fills it.
  if (rc == 0 && hex) HexToStr(bytes, kBlock, hex);
  return rc;
}

TDLA32_API int PICC_Reader_Write(int handle, unsigned char block, const unsigned char* data) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!data) return kBadArgument;
  std::vector<uint8_t> request{block};
  // Takes 16 bytes from data without knowing its size, so the caller must supply a full block.
  request.insert(request.end(), data, data + kBlock);
  return Status(handle, 0x47, request, kMalformed);
}

TDLA32_API int PICC_Reader_WriteHEX(int handle, unsigned char block, const char* hex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!hex) return kBadArgument;
  const size_t n = strlen(hex);
  // Fewer than 32 digits are allowed: the zeroed buffer pads the block on the right, so "A1B2"
  // writes A1 B2 and fourteen zero bytes.
  if (n % 2 != 0 || n > 2 * kBlock) return kBadArgument;
  unsigned char bytes[kBlock] = {0};
  StrToHex(hex, static_cast<int>(n), bytes);
  return PICC_Reader_Write(handle, block, bytes);
}

TDLA32_API int PICC_Reader_Readval(int handle, unsigned char block, int* value) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  int rc = Status(handle, 0x46, {block}, kMarkers, &r);
  if (rc == kMarkers) return rc;
  // A block that was read but is not in value format gives the same result as a refused read, and
  // value stays unchanged.
  if (rc != 0 || !ValidValueBlock(r.data() + 5)) return kBadArgument;
  const uint8_t* b = r.data() + 5;
  // The top byte is widened to unsigned before the shift, as shifting 0x80 or more by 24 would
  // overflow an int. Bytes FE FF FF FF give -2.
  if (value) *value = static_cast<int>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24));
  return 0;
}

// Builds the layout that ValidValueBlock checks and writes it with 0x47, the ordinary block write.
// The block number serves as the address byte.
TDLA32_API int PICC_Reader_Initval(int handle, unsigned char block, int value) {
  std::vector<uint8_t> data;
  const uint32_t v = static_cast<uint32_t>(value);
  PutLe(&data, v);
  PutLe(&data, ~v);
  PutLe(&data, v);
  const uint8_t inverse = static_cast<uint8_t>(~block);
  data.insert(data.end(), {block, inverse, block, inverse});
  return ValueCommand(handle, 0x47, block, data);
}

TDLA32_API int PICC_Reader_Increment(int handle, unsigned char block, int value) {
  std::vector<uint8_t> data;
  // The amount travels as its 32-bit pattern, so a negative value is sent in two's complement
  // rather than refused.
  PutLe(&data, static_cast<uint32_t>(value));
  return ValueCommand(handle, 0x48, block, data);
}

TDLA32_API int PICC_Reader_Decrement(int handle, unsigned char block, int value) {
  std::vector<uint8_t> data;
  // Encoded as in the increment; just the command byte tells the two apart.
  PutLe(&data, static_cast<uint32_t>(value));
  return ValueCommand(handle, 0x49, block, data);
}

TDLA32_API int PICC_Ultralight_Read(int handle, unsigned char page, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  const uint8_t data[2] = {0x00, page};
  std::vector<uint8_t> reply(0x10000);
  int n = 0;
  int rc = ReaderCommand(handle, 0xE1, 2, data, &n, reply.data());
  if (rc != 0) return rc;
  if (out && n > 0) memcpy(out, reply.data(), static_cast<size_t>(n));
  // The result is the number of bytes read, and out must have room for all of them; no capacity is
  // passed in.
  return n;
}

TDLA32_API int PICC_Ultralight_Write(int handle, unsigned char page, const unsigned char* bytes) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!bytes) return kBadArgument;
  // One page is four bytes, and bytes must supply them all. The leading 0x01 marks a write, where
  // the read sends 0x00.
  const uint8_t data[6] = {0x01, page, bytes[0], bytes[1], bytes[2], bytes[3]};
  int n = 0;
  unsigned char reply[0x10000];
  return ReaderCommand(handle, 0xE1, 6, data, &n, reply);
}

TDLA32_API int PICC_CardEmulation(int handle, unsigned char mode) {
  if (!HandleIsValid(handle)) return kBadHandle;
  int n = 0;
  std::vector<uint8_t> reply(0x10000);
  return ReaderCommand(handle, 0xE2, 1, &mode, &n, reply.data());
}

TDLA32_API int PICC_CardEmulation_Read(int handle, char* text) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // Emptied first, so a failure further on leaves an empty string instead of old content.
  if (text) text[0] = 0;
  std::vector<uint8_t> memory, reply(0x10000);
  // User memory of a Type 2 tag begins at page 4; the pages before it hold the serial number, lock
  // bytes and capability container.
  int page = 4;
  long left = 0;
  do {
    const uint8_t p = static_cast<uint8_t>(page);
    int n = 0;
    int rc = ReaderCommand(handle, 0xE3, 1, &p, &n, reply.data());
    if (rc != 0) return rc;
    if (n <= 0) break;  // nothing more to read: walk what there is
    memory.insert(memory.end(), reply.begin(), reply.begin() + n);
    // The extent is worked out once, from the first reply, and then counted down. With an extent
    // of 40 and replies of 16 bytes, left goes 24, 8, -8, so pages 4, 8 and 12 are read.
    if (page == 4) left = static_cast<long>(NdefExtent(memory.data(), memory.size()));
    left -= n;
    // Each request covers four pages. The page number is sent as one byte, so the loop ends before
    // 256, where it would wrap to 0.
    page += 4;
  } while (left > 0 && page <= 0xFF);
  const std::string out = NdefText(memory.data(), memory.size());
  // Copies the terminator as well; text needs room for the whole message and one byte more.
  if (text) memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}
