/*
 * Turns a command and its bytes into framed hexadecimal text and takes the reply text apart again.
 * A reply is first gathered by ReplyAssembler, which learns the full size from the length field
 * and runs ReplyCheckHolds on the last character. DecodeReply does not repeat that check, so it
 * must get text that has already passed. The assembler keeps its state between calls and has no
 * reset, so each reply needs a new one.
 */
#include "frame.h"

namespace wel32 {

namespace {

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

const char kDigits[] = "0123456789ABCDEF";

}  // namespace

// The length field counts the digits of command, data and check, but not its own 7-character
// header. Command 0x53 without data gives length 4 and check 0x53, so the frame is D&C00045353, 11
// characters.
std::string BuildRequest(uint8_t command, const uint8_t* data, size_t length) {
  std::string frame = "D&C";
  frame.reserve(2 * length + 11);
  char field[5];
  unsigned l = static_cast<unsigned>(2 * length + 4);
  for (int i = 0; i < 4; ++i) field[i] = kDigits[(l >> (12 - 4 * i)) & 0xF];
  frame.append(field, 4);
  // The check starts from the command and takes in each data byte, so command, data and check
  // together xor to 0.
  uint8_t check = command;
  char pair[2];
  EncodeHex(&command, 1, pair);
  frame.append(pair, 2);
  for (size_t i = 0; i < length; ++i) {
    EncodeHex(&data[i], 1, pair);
    frame.append(pair, 2);
    check ^= data[i];
  }
  EncodeHex(&check, 1, pair);
  frame.append(pair, 2);
  return frame;
}

bool RequestWellFormed(const std::string& request) {
  if (request.size() < 11 || request.compare(0, 3, "D&C") != 0) return false;
  int l = DecodeLength(request.data() + 3);
  return l >= 0 && static_cast<size_t>(l) + 7 == request.size();
}

bool DecodeByte(const char* text, uint8_t* out) {
  int hi = Nibble(text[0]);
  if (hi < 0) return false;
  int lo = Nibble(text[1]);
  if (lo < 0) return false;
  *out = static_cast<uint8_t>(hi << 4 | lo);
  return true;
}

bool DecodeHex(const char* text, size_t n, uint8_t* out) {
  // All digits are tested before the first byte is stored; this is what keeps out untouched on a
  // bad digit.
  for (size_t i = 0; i < 2 * n; ++i)
    if (Nibble(text[i]) < 0) return false;
  for (size_t i = 0; i < n; ++i) DecodeByte(text + 2 * i, &out[i]);
  return true;
}

void EncodeHex(const uint8_t* bytes, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
}

int DecodeLength(const char* text) {
  uint8_t hi, lo;
  if (!DecodeByte(text, &hi) || !DecodeByte(text + 2, &lo)) return -1;
  return hi << 8 | lo;
}

bool ReplyCheckHolds(const std::string& reply) {
  if (reply.size() < 7 || reply.compare(0, 3, "D&C") != 0) return false;
  int l = DecodeLength(reply.data() + 3);
  if (l < 0 || static_cast<size_t>(l) + 7 != reply.size()) return false;
  size_t start = 7 + (l % 2);
  uint8_t x = 0;
  // The check byte is part of the sum: status 00, data 12 and check 12 xor to 0.
  for (int i = 0; i < l / 2; ++i) {
    uint8_t b;
    if (!DecodeByte(reply.data() + start + 2 * i, &b)) return false;
    x ^= b;
  }
  return x == 0;
}

int DecodeReply(const std::string& reply, uint8_t* data, int* length) {
  uint8_t status;
  if (reply.size() < 9 || !DecodeByte(reply.data() + 7, &status)) return -1;
  if (status != 0) return -static_cast<int>(status);
  // The 11 characters are 7 of header, 2 of status and 2 of check, so 13 characters carry one data
  // byte.
  int m = (static_cast<int>(reply.size()) - 11) / 2;
  if (m < 0) m = 0;
  // Odd L' replies are tolerated: the data is read from character 9.
  if (static_cast<size_t>(9 + 2 * m) > reply.size()) return -1;
  for (int i = 0; i < m; ++i) {
    uint8_t b;
    if (!DecodeByte(reply.data() + 9 + 2 * i, &b)) return -1;
  }
  if (data) DecodeHex(reply.data() + 9, static_cast<size_t>(m), data);
  if (length) *length = m;
  return 0;
}

// kDone and kBad are final: the loop stops there and later calls add nothing.
ReplyAssembler::State ReplyAssembler::Feed(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n && state_ == kNeedMore; ++i) {
    text_.push_back(static_cast<char>(bytes[i]));
    if (text_.size() == 3 && text_ != "D&C") state_ = kBad;
    if (text_.size() == 7) {
      int l = DecodeLength(text_.data() + 3);
      if (l < 0) state_ = kBad;
      total_ = l + 7;
    }
    // Tested in the same pass that sets total_, so a reply with length 0 is complete at its
    // seventh character.
    if (total_ >= 0 && text_.size() == static_cast<size_t>(total_))
      state_ = ReplyCheckHolds(text_) ? kDone : kBad;
  }
  return state_;
}

size_t ReplyAssembler::Missing() const {
  // Until the length is known, the rest of the header is all that can be asked for.
  if (total_ < 0) return 7 - text_.size();
  return static_cast<size_t>(total_) - text_.size();
}

}  // namespace wel32
