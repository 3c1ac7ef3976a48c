#include "base/raster/ca_blend.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Pixel = std::array<uint8_t, 4>;  // B, G, R, A

Pixel Blend(int code, Pixel dest, Pixel source, uint8_t cover = 255) {
  CA_BlendPixel(code, dest.data(), source[0], source[1], source[2], source[3], cover);
  return dest;
}

// Every code on one pair: a premultiplied source (0.2, 0.4, 0; alpha 0.4)
// over an opaque destination (0.6, 0.2, 1.0). The expected bytes are the
// formulas of each operation worked out by hand and rounded.
TEST(CA_Blend, EveryCodeOnOnePair) {
  const Pixel source{51, 102, 0, 102};
  const Pixel dest{153, 51, 255, 255};
  const struct {
    int code;
    Pixel expect;
  } cases[] = {
      {1, {0, 0, 0, 0}},          // clear
      {2, {51, 102, 0, 102}},     // source
      {3, {153, 51, 255, 255}},   // destination
      {4, {143, 133, 153, 255}},  // source-over: Sc + Dc.(1 - Sa)
      {5, {153, 51, 255, 255}},   // destination-over over an opaque destination
      {6, {51, 102, 0, 102}},     // source-in: Sc.Da
      {7, {61, 20, 102, 102}},    // destination-in: Dc.Sa
      {8, {0, 0, 0, 0}},          // source-out: Sc.(1 - Da)
      {9, {92, 31, 153, 153}},    // destination-out: Dc.(1 - Sa)
      {10, {143, 133, 153, 255}}, // source-atop
      {11, {61, 20, 102, 102}},   // destination-atop
      {12, {92, 31, 153, 153}},   // xor
      {13, {204, 153, 255, 255}}, // plus, saturating
      {14, {102, 0, 255, 255}},   // minus, floored at 0
      {15, {122, 51, 153, 255}},  // multiply
      {16, {173, 133, 255, 255}}, // screen
      {17, {153, 71, 255, 255}},  // overlay
      {18, {143, 51, 153, 255}},  // darken
      {19, {153, 133, 255, 255}}, // lighten
      {20, {194, 133, 255, 255}}, // colour-dodge
      {21, {112, 51, 153, 255}},  // colour-burn
      {22, {153, 133, 153, 255}}, // hard-light
      {23, {153, 76, 255, 255}},  // soft-light
      {24, {102, 112, 255, 255}}, // difference
      {25, {143, 112, 255, 255}}, // exclusion
      {26, {152, 21, 203, 255}},  // contrast
      {27, {153, 51, 255, 255}},  // bitwise: the source is not opaque
      {28, {153, 51, 255, 255}},
      {29, {153, 51, 255, 255}},
      {30, {122, 51, 153, 255}},  // multiply again
      {0, {143, 133, 153, 255}},  // unknown codes are source-over
      {31, {143, 133, 153, 255}},
      {-5, {143, 133, 153, 255}},
  };
  for (const auto& c : cases) {
    const Pixel got = Blend(c.code, dest, source);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int(c.expect[i]), int(got[i])) << "code " << c.code << " byte " << i;
  }
}

TEST(CA_Blend, BitwiseCodesNeedOpaquePixels) {
  const Pixel source{0xF0, 0x0F, 0xAA, 0xFF};
  const struct {
    int code;
    Pixel dest, expect;
  } cases[] = {
      {27, {0x3C, 0xFF, 0x55, 0xFF}, {0x30, 0x0F, 0x00, 0xFF}},
      {28, {0x3C, 0xFF, 0x55, 0xFF}, {0xFC, 0xFF, 0xFF, 0xFF}},
      {29, {0x3C, 0xFF, 0x55, 0xFF}, {0xCC, 0xF0, 0xFF, 0xFF}},
      {27, {0x3C, 0xFF, 0x55, 0x80}, {0x3C, 0xFF, 0x55, 0x80}},  // destination not opaque
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, Blend(c.code, c.dest, source)) << c.code;
  // A cover below full scales the source alpha below 255: nothing changes.
  EXPECT_EQ((Pixel{0x3C, 0xFF, 0x55, 0xFF}), Blend(27, {0x3C, 0xFF, 0x55, 0xFF}, source, 200));
}

TEST(CA_Blend, RowPremultipliesTheSource) {
  uint8_t dest[8] = {9, 9, 9, 9, 1, 2, 3, 255};
  const uint8_t source[8] = {255, 0, 0, 128, 10, 20, 30, 255};
  CA_BlendRow(2, dest, source, 2);
  const uint8_t expect[8] = {128, 0, 0, 128, 10, 20, 30, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(expect[i], dest[i]) << i;
}

}  // namespace
