// Raster operations: the sixteen binary mixes of SetROP2 and the 256
// ternary operations of BitBlt, evaluated on 32-bit pixels.
#pragma once

#include <w32/types.h>

#include <cstdint>

namespace w32 {
namespace gdi {

// R2_BLACK (1) .. R2_WHITE (16) of pen or brush `p` with destination `d`.
uint32_t Mix2(int rop2, uint32_t p, uint32_t d);

// A ROP3 code (the operation index in bits 16..23, as SRCCOPY 0x00CC0020)
// of pattern `p`, source `s` and destination `d`.
class Rop3 {
 public:
  explicit Rop3(DWORD code) : index_(static_cast<uint8_t>(code >> 16)) {}
  uint8_t index() const { return index_; }
  bool UsesSource() const { return ((index_ >> 2) & 0x33) != (index_ & 0x33); }
  bool UsesPattern() const { return ((index_ >> 4) & 0x0F) != (index_ & 0x0F); }
  bool UsesDest() const { return ((index_ >> 1) & 0x55) != (index_ & 0x55); }
  uint32_t Apply(uint32_t p, uint32_t s, uint32_t d) const;

 private:
  uint8_t index_;
};

}  // namespace gdi
}  // namespace w32
