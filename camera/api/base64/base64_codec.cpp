/*
 * Turns bytes into Base64 text and back, and hands a kept text out to a caller's character buffer.
 * The encoder maps three bytes to four characters through the alphabet table; the decoder reverses
 * this by shifting six-bit values from ValueOf into a group. The functions share no changing
 * state, so they may be called in any order.
 */
#include "api/base64/base64_codec.h"

#include "api/frame/error_codes.h"

#include <cstring>

namespace mvcam {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64(const uint8_t* data, size_t length) {
  std::string text;
  if (!data) return text;
  // Rounds up to whole groups of three: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (static_cast<uint32_t>(data[i]) << 16) | (data[i + 1] << 8) | data[i + 2];
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += kAlphabet[(v >> 6) & 63];
    text += kAlphabet[v & 63];
  }
  size_t left = length - i;
  if (left > 0) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (left == 2) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::vector<uint8_t> DecodeBase64(const char* text) {
  std::vector<uint8_t> bytes;
  if (!text) return bytes;
  uint32_t group = 0;
  int count = 0;
  for (const char* p = text; *p; ++p) {
    int v = ValueOf(static_cast<unsigned char>(*p));
    // "=" has no value either, so padding is skipped here and the tail is judged by `count` alone.
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      bytes.push_back(static_cast<uint8_t>(group >> 16));
      bytes.push_back(static_cast<uint8_t>(group >> 8));
      bytes.push_back(static_cast<uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // Two characters hold 12 bits, the low 4 of them spare: "Zg" is 25 and 32, so the group is 1632
  // and 1632 >> 4 is 102, 'f'.
  if (count == 2) {
    bytes.push_back(static_cast<uint8_t>(group >> 4));
  } else if (count == 3) {
    // Three characters hold 18 bits: two bytes and two spare bits, which the shifts by 10 and 2
    // drop.
    bytes.push_back(static_cast<uint8_t>(group >> 10));
    bytes.push_back(static_cast<uint8_t>(group >> 2));
  }
  return bytes;
}

int CopyBase64Text(const std::string* text, char* buffer, int size) {
  if (!text || !buffer) return err::kBadArgument;
  // The sign is tested before the cast, since -1 as size_t would be huge and pass for ample room.
  if (size < 0 || static_cast<size_t>(size) < text->size() + 1) return err::kBufferTooSmall;
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return err::kOk;
}

}  // namespace mvcam
