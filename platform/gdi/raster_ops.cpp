// Raster operations. A ROP3 index is a truth table: bit (P*4 + S*2 + D) of
// the index is the result for those input bits, so any of the 256
// operations is the OR of the minterms its index selects, computed on all
// 32 bits at once. The common operations take a shortcut.
#include "gdi/raster_ops.h"

namespace w32 {
namespace gdi {

uint32_t Mix2(int rop2, uint32_t p, uint32_t d) {
  // R2_ codes are the truth table (bit P*2 + D) plus one.
  unsigned table = static_cast<unsigned>(rop2 - 1) & 0x0F;
  switch (table) {
    case 0x0: return 0;            // R2_BLACK
    case 0xC: return p;            // R2_COPYPEN
    case 0x3: return ~p;           // R2_NOTCOPYPEN
    case 0xA: return d;            // R2_NOP
    case 0x5: return ~d;           // R2_NOT
    case 0x6: return p ^ d;        // R2_XORPEN
    case 0x9: return ~(p ^ d);     // R2_NOTXORPEN
    case 0x8: return p & d;        // R2_MASKPEN
    case 0xE: return p | d;        // R2_MERGEPEN
    case 0xF: return 0xFFFFFFFFu;  // R2_WHITE
    default: break;
  }
  uint32_t r = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (!(table & (1u << i))) continue;
    uint32_t term = (i & 2) ? p : ~p;
    term &= (i & 1) ? d : ~d;
    r |= term;
  }
  return r;
}

uint32_t Rop3::Apply(uint32_t p, uint32_t s, uint32_t d) const {
  switch (index_) {
    case 0x00: return 0;            // BLACKNESS
    case 0xCC: return s;            // SRCCOPY
    case 0x33: return ~s;           // NOTSRCCOPY
    case 0x88: return s & d;        // SRCAND
    case 0xEE: return s | d;        // SRCPAINT
    case 0x66: return s ^ d;        // SRCINVERT
    case 0x44: return s & ~d;       // SRCERASE
    case 0x11: return ~(s | d);     // NOTSRCERASE
    case 0xBB: return ~s | d;       // MERGEPAINT
    case 0xC0: return p & s;        // MERGECOPY
    case 0xF0: return p;            // PATCOPY
    case 0x5A: return p ^ d;        // PATINVERT
    case 0x55: return ~d;           // DSTINVERT
    case 0xAA: return d;            // no operation
    case 0xFF: return 0xFFFFFFFFu;  // WHITENESS
    case 0xB8: return (s & d) | (~s & p);  // pattern where the source is 0
    case 0xE2: return (s & p) | (~s & d);  // pattern where the source is 1
    default: break;
  }
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(index_ & (1u << i))) continue;
    uint32_t term = (i & 4) ? p : ~p;
    term &= (i & 2) ? s : ~s;
    term &= (i & 1) ? d : ~d;
    r |= term;
  }
  return r;
}

}  // namespace gdi
}  // namespace w32
