// Little-endian numbers of the zip format, read from and written to bytes.
#pragma once

#include <cstdint>

inline uint16_t CA_GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t CA_GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t CA_GetLE64(const uint8_t* p) {
  return static_cast<uint64_t>(CA_GetLE32(p)) | (static_cast<uint64_t>(CA_GetLE32(p + 4)) << 32);
}
inline uint8_t* CA_PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return p + 2;
}
inline uint8_t* CA_PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  return p + 4;
}
