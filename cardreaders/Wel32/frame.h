// The "D&C" text frame: requests, reply checks, hexadecimal text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wel32 {

// Request for command `command` with `length` data bytes (2n + 11 characters).
std::string BuildRequest(uint8_t command, const uint8_t* data, size_t length);

// A request is well formed: at least 11 characters, "D&C" first, and its
// length field + 7 equal to its size.
bool RequestWellFormed(const std::string& request);

// Two hexadecimal digits of either case to a byte; false on any other
// character.
bool DecodeByte(const char* text, uint8_t* out);
// n bytes from 2n digits; false (nothing written) on a bad digit.
bool DecodeHex(const char* text, size_t n, uint8_t* out);
// 2n upper-case digits, no terminator.
void EncodeHex(const uint8_t* bytes, size_t n, char* out);

// The 4-digit length field at `text` (L or L'); -1 when not hexadecimal.
int DecodeLength(const char* text);

// The check of a whole reply of L' + 7 characters: L'/2 bytes (rounded
// down) from character 7, one later when L' is odd, must xor to 0.
bool ReplyCheckHolds(const std::string& reply);

// Status and data of a checked reply: 0, -S for a refusal, -1 for a reply
// whose status or data do not decode. The data (m = (size - 11) / 2 bytes)
// is written only for status 0.
int DecodeReply(const std::string& reply, uint8_t* data, int* length);

// A reply assembled from a byte stream (serial) or reports (HID): the text
// so far and whether it is complete and valid.
class ReplyAssembler {
 public:
  enum State { kNeedMore, kDone, kBad };
  // Feeds bytes; returns the state after them. Bytes past a complete reply
  // are ignored (HID padding).
  State Feed(const uint8_t* bytes, size_t n);
  // Characters still missing for the reply (after the header: L' - read).
  size_t Missing() const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int total_ = -1;  // L' + 7 once the header is in
  State state_ = kNeedMore;
};

}  // namespace wel32
