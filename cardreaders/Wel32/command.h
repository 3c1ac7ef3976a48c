// DC_command and the helpers every command export is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wel32 {

// The largest data of one command the library builds (about 6000 bytes).
constexpr size_t kMaxCommandData = 6000;
// Room for any reply the terminal may send (L' is 4 hex digits).
constexpr size_t kMaxReplyData = 0x8000;

int Command(int handle, uint8_t command, const uint8_t* data, size_t length, uint8_t* reply,
            int* replyLength);

// Command data built from pieces: bytes, big-endian numbers, buffers.
class Data {
 public:
  Data() = default;
  Data(std::initializer_list<uint8_t> bytes) : bytes_(bytes) {}
  Data& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  Data& Be16(uint32_t v) { return Byte(uint8_t(v >> 8)).Byte(uint8_t(v)); }
  Data& Be32(uint32_t v) { return Be16(v >> 16).Be16(v & 0xFFFF); }
  Data& Bytes(const uint8_t* p, size_t n) {
    if (p) bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// A command's reply data.
struct Reply {
  int result = 0;
  std::vector<uint8_t> bytes;
  bool ok() const { return result == 0; }
};

Reply Send(int handle, uint8_t command, const Data& data = {});

inline uint32_t Be32At(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace wel32
