/*
 * Turns the front of an embedded font block into a CA_EotHeader. Fields at fixed offsets are read
 * directly; the names and other sized fields are then read through a Cursor, whose reads advance
 * one shared position, so the calls must follow the order of the fields in the block. Everything
 * is collected in a local header and copied to the caller's at the end, so a rejected block leaves
 * the output untouched.
 */
#include "base/font/ca_eot_header.h"

#include "base/ca_little_endian.h"

namespace {

constexpr int kFixedHeader = 82;  // up to FamilyNameSize
constexpr uint16_t kMagic = 0x504C;

// Reads the block front to back, failing at the first field that would
// run past its end.
class Cursor {
 public:
  // The position must start within 0 to size. Each read keeps it there, so m_size - m_pos is never
  // negative.
  Cursor(const uint8_t* data, int size, int position) : m_data(data), m_size(size), m_pos(position) {}
  int Position() const { return m_pos; }
  bool Skip(int n) {
    if (n < 0 || n > m_size - m_pos) return false;
    m_pos += n;
    return true;
  }
  bool U16(uint16_t* v) {
    if (m_size - m_pos < 2) return false;
    *v = CA_GetLE16(m_data + m_pos);
    m_pos += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (m_size - m_pos < 4) return false;
    *v = CA_GetLE32(m_data + m_pos);
    m_pos += 4;
    return true;
  }
  // A byte count, then that many bytes.
  bool Bytes(uint32_t count, CCA_String* out) {
    // Compared as unsigned, so a count above the int range fails here instead of turning negative
    // in the casts below.
    if (count > static_cast<uint32_t>(m_size - m_pos)) return false;
    *out = CCA_String(reinterpret_cast<const char*>(m_data + m_pos), static_cast<int>(count));
    m_pos += static_cast<int>(count);
    return true;
  }
  // Padding, a 16-bit byte size, then UTF-16LE text of that size.
  bool Name(CCA_WString* out) {
    uint16_t padding, bytes;
    if (!U16(&padding) || !U16(&bytes) || bytes > m_size - m_pos) return false;
    CCA_WString text;
    // An odd size drops its last byte from the text but still steps over it: 5 bytes give two
    // characters and advance by 5.
    for (int i = 0; i + 1 < bytes; i += 2) text += static_cast<char16_t>(CA_GetLE16(m_data + m_pos + i));
    *out = text;
    m_pos += bytes;
    return true;
  }

 private:
  const uint8_t* m_data;
  int m_size;
  int m_pos;
};

}  // namespace

bool CA_ParseEotHeader(const uint8_t* data, int size, CA_EotHeader* header) {
  // The minimum size also covers the direct reads below, up to offset 35, and the cursor's start
  // at 80.
  if (!data || size <= 96 || !header) return false;
  CA_EotHeader h;
  if (CA_GetLE32(data) != static_cast<uint32_t>(size) || CA_GetLE16(data + 34) != kMagic) return false;
  const uint32_t fontDataSize = CA_GetLE32(data + 4);
  h.version = CA_GetLE32(data + 8);
  h.flags = CA_GetLE32(data + 12);
  if (h.version != 0x00010000 && h.version != 0x00020001 && h.version != 0x00020002) return false;

  // The first name has no padding of its own in front of its size.
  Cursor cursor(data, size, kFixedHeader - 2);
  if (!cursor.Name(&h.familyName) || !cursor.Name(&h.styleName) || !cursor.Name(&h.versionName) ||
      !cursor.Name(&h.fullName))
    return false;
  if (h.version >= 0x00020001 && !cursor.Name(&h.rootString)) return false;
  if (h.version == 0x00020002) {
    uint16_t padding, signatureSize;
    uint32_t eudcFlags, eudcSize;
    if (!cursor.U32(&h.rootChecksum) || !cursor.U32(&h.eudcCodePage) || !cursor.U16(&padding) ||
        !cursor.U16(&signatureSize) || !cursor.Bytes(signatureSize, &h.signature) || !cursor.U32(&eudcFlags) ||
        !cursor.U32(&eudcSize) || !cursor.Bytes(eudcSize, &h.eudcFontData))
      return false;
  }
  // The font data must fill exactly what the cursor has left: in a 300-byte block with the cursor
  // at 180, only a size of 120 passes.
  if (fontDataSize == 0 || fontDataSize != static_cast<uint32_t>(size - cursor.Position())) return false;
  h.fontDataOffset = cursor.Position();
  h.fontDataSize = static_cast<int>(fontDataSize);
  *header = h;
  return true;
}
