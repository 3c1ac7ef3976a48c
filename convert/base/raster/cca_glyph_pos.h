// One positioned glyph for the device's text operations: the character
// code, the glyph index (bit 31 is a marker masked off before use; -1 means
// no glyph), the origin and a 2x2 glyph matrix (1, 0, 0, 1 upright).
#pragma once

#include <cstdint>

struct CCA_GlyphPos {
  int32_t m_CharCode = 0;
  int32_t m_GlyphIndex = -1;
  float m_OriginX = 0;
  float m_OriginY = 0;
  float m_a = 1;
  float m_b = 0;
  float m_c = 0;
  float m_d = 1;

  static constexpr uint32_t kMarkerBit = 0x80000000u;
  // The glyph index with the marker bit cleared.
  int Glyph() const { return static_cast<int>(static_cast<uint32_t>(m_GlyphIndex) & ~kMarkerBit); }
};
