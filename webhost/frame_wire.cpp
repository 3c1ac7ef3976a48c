/*
 * Packs a window band into one binary message and reads the header back. Numbers are moved byte by
 * byte at fixed offsets, so the layout depends neither on struct padding nor on the machine's byte
 * order. The encoder writes what it is given; the decoder checks the size first, then the fields,
 * and gives nothing unless the whole header is valid.
 */
#include "frame_wire.h"

#include <cstring>

namespace webhost {
namespace {

// Lowest byte first: 0x01020304 is stored as 04 03 02 01. The string must already reach at + 4
// bytes.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(std::string_view s, size_t at) {
  uint32_t v = 0;
  // The cast to uint8_t comes first because char may be signed: a byte 0x80 would otherwise widen
  // to 0xFFFFFF80 and spoil the higher bytes.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}

}  // namespace

std::string EncodeFrame(const FrameHeader& h, std::string_view payload) {
  // Zero fill also sets bytes 29 to 31, which are not written below and which the decoder requires
  // to be zero.
  std::string out(kFrameHeaderBytes, '\0');
  memcpy(&out[0], "CKF1", 4);
  Put32(out, 4, h.handle);
  Put32(out, 8, h.window);
  // Negative positions travel as two's complement: -1 becomes FF FF FF FF, and the decoder's cast
  // to int32_t restores it.
  Put32(out, 12, static_cast<uint32_t>(h.x));
  Put32(out, 16, static_cast<uint32_t>(h.y));
  Put32(out, 20, h.width);
  Put32(out, 24, h.height);
  out[28] = static_cast<char>(h.encoding);
  out.append(payload.data(), payload.size());
  return out;
}

std::optional<FrameHeader> DecodeFrameHeader(std::string_view m) {
  // The size test guards each fixed offset read below. Using <= also refuses a message of exactly
  // 32 bytes, a header with no picture.
  if (m.size() <= kFrameHeaderBytes || m.compare(0, 4, "CKF1") != 0) return std::nullopt;
  FrameHeader h;
  h.handle = Get32(m, 4);
  h.window = Get32(m, 8);
  h.x = static_cast<int32_t>(Get32(m, 12));
  h.y = static_cast<int32_t>(Get32(m, 16));
  h.width = Get32(m, 20);
  h.height = Get32(m, 24);
  uint8_t encoding = static_cast<uint8_t>(m[28]);
  // Checked before the cast to FrameEncoding, so the enum holds only named values.
  if (encoding != 1 && encoding != 2) return std::nullopt;
  if (m[29] || m[30] || m[31]) return std::nullopt;
  h.encoding = static_cast<FrameEncoding>(encoding);
  if (h.width == 0 || h.height == 0 || h.width > kMaxFrameSide || h.height > kMaxFrameSide) return std::nullopt;
  // The limit is made signed before it is negated; negating the unsigned constant would wrap to a
  // huge number. Both -8192 and 8192 are accepted.
  if (h.x < -static_cast<int32_t>(kMaxFrameSide) || h.x > static_cast<int32_t>(kMaxFrameSide) ||
      h.y < -static_cast<int32_t>(kMaxFrameSide) || h.y > static_cast<int32_t>(kMaxFrameSide))
    return std::nullopt;
  return h;
}

}  // namespace webhost
