#include "base/raster/ca_blend.h"

#include <algorithm>
#include <cmath>

namespace {

// Channels as fractions of 255 (premultiplied), the form in which the
// compositing formulas are written: Sc, Sa of the source and Dc, Da of
// the destination.
struct Rgba {
  double c[3];  // b, g, r
  double a;
};

Rgba Load(const uint8_t* p) { return {{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}, p[3] / 255.0}; }

uint8_t ToByte(double v) {
  v = std::min(1.0, std::max(0.0, v));
  return static_cast<uint8_t>(v * 255.0 + 0.5);
}

void Store(uint8_t* p, const Rgba& d) {
  for (int i = 0; i < 3; ++i) p[i] = ToByte(d.c[i]);
  p[3] = ToByte(d.a);
}

// Colours kept within the alpha, as premultiplied values must be.
void StoreClipped(uint8_t* p, Rgba d) {
  d.a = std::min(1.0, std::max(0.0, d.a));
  for (double& c : d.c) c = std::min(d.a, std::max(0.0, c));
  Store(p, d);
}

// Separable blend modes: f(Sc, Dc, Sa, Da) gives the blended term, and the
// result is f + Sc.(1 - Da) + Dc.(1 - Sa), Da' = Sa + Da - Sa.Da.
template <class F>
void Separable(uint8_t* p, const Rgba& s, F f) {
  if (s.a <= 0) return;
  Rgba d = Load(p);
  for (int i = 0; i < 3; ++i) d.c[i] = f(s.c[i], d.c[i], s.a, d.a) + s.c[i] * (1 - d.a) + d.c[i] * (1 - s.a);
  d.a = s.a + d.a - s.a * d.a;
  StoreClipped(p, d);
}

double SoftLight(double sc, double dc, double sa, double da) {
  if (da <= 0) return 0;
  const double m = dc / da;
  if (2 * sc <= sa) return dc * (sa - (1 - m) * (2 * sc - sa));
  if (8 * dc <= da) return dc * (sa - (1 - m) * (2 * sc - sa) * (3 - 8 * m));
  return dc * sa + (std::sqrt(m) * da - dc) * (2 * sc - sa);
}

// The two integer operations of the older rasteriser release, kept with
// their rounding: minus and contrast.
void Minus(uint8_t* p, unsigned sb, unsigned sg, unsigned sr, unsigned sa) {
  if (!sa) return;
  for (int i = 0; i < 3; ++i) {
    const int v = int(p[i]) - int(i == 0 ? sb : i == 1 ? sg : sr);
    p[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
  }
  p[3] = static_cast<uint8_t>(255 - (((255 - sa) * (255 - p[3]) + 255) >> 8));
}

void Contrast(uint8_t* p, unsigned sb, unsigned sg, unsigned sr, unsigned sa) {
  const long da = p[3];
  const long d2a = da >> 1;
  const long s2a = long(sa >> 1);
  const unsigned s[3] = {sb, sg, sr};
  for (int i = 0; i < 3; ++i) {
    long v = (((long(p[i]) - d2a) * long((long(s[i]) - s2a) * 2 + 255)) >> 8) + d2a;
    v = std::max(0L, std::min(v, da));
    p[i] = static_cast<uint8_t>(v);
  }
}

// Codes 27-29: only opaque over opaque changes, by a bitwise operation on
// the colour bytes; the destination alpha stays.
template <class Op>
void Bitwise(uint8_t* p, unsigned sb, unsigned sg, unsigned sr, unsigned sa, Op op) {
  if (sa != 255 || p[3] != 255) return;
  p[0] = static_cast<uint8_t>(op(p[0], sb));
  p[1] = static_cast<uint8_t>(op(p[1], sg));
  p[2] = static_cast<uint8_t>(op(p[2], sr));
}

}  // namespace

void CA_BlendPixel(int code, uint8_t* p, uint8_t b8, uint8_t g8, uint8_t r8, uint8_t a8, uint8_t cover) {
  if (code < 1 || code > CA_BLEND_LAST) code = CA_BLEND_SOURCE_OVER;
  unsigned sb = b8, sg = g8, sr = r8, sa = a8;
  if (cover < 255) {
    sb = (sb * cover + 255) >> 8;
    sg = (sg * cover + 255) >> 8;
    sr = (sr * cover + 255) >> 8;
    sa = (sa * cover + 255) >> 8;
  }
  switch (code) {
    case CA_BLEND_MINUS:
      return Minus(p, sb, sg, sr, sa);
    case CA_BLEND_CONTRAST:
      return Contrast(p, sb, sg, sr, sa);
    case CA_BLEND_AND:
      return Bitwise(p, sb, sg, sr, sa, [](unsigned x, unsigned y) { return x & y; });
    case CA_BLEND_OR:
      return Bitwise(p, sb, sg, sr, sa, [](unsigned x, unsigned y) { return x | y; });
    case CA_BLEND_XOR:
      return Bitwise(p, sb, sg, sr, sa, [](unsigned x, unsigned y) { return x ^ y; });
    default:
      break;
  }
  const Rgba s{{sb / 255.0, sg / 255.0, sr / 255.0}, sa / 255.0};
  Rgba d = Load(p);
  switch (code) {
    case 1:  // clear
      p[0] = p[1] = p[2] = p[3] = 0;
      return;
    case 2:  // source
      Store(p, s);
      return;
    case 3:  // destination
      return;
    case 4:  // source-over: Sc + Dc.(1 - Sa)
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] + d.c[i] * (1 - s.a);
      d.a = s.a + d.a * (1 - s.a);
      break;
    case 5:  // destination-over: Dc + Sc.(1 - Da)
      for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] + s.c[i] * (1 - d.a);
      d.a = d.a + s.a * (1 - d.a);
      break;
    case 6:  // source-in: Sc.Da
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] * d.a;
      d.a = s.a * d.a;
      break;
    case 7:  // destination-in: Dc.Sa
      for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] * s.a;
      d.a = d.a * s.a;
      break;
    case 8:  // source-out: Sc.(1 - Da)
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] * (1 - d.a);
      d.a = s.a * (1 - d.a);
      break;
    case 9:  // destination-out: Dc.(1 - Sa)
      for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] * (1 - s.a);
      d.a = d.a * (1 - s.a);
      break;
    case 10:  // source-atop: Sc.Da + Dc.(1 - Sa), Da' = Da
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] * d.a + d.c[i] * (1 - s.a);
      break;
    case 11:  // destination-atop: Dc.Sa + Sc.(1 - Da), Da' = Sa
      for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] * s.a + s.c[i] * (1 - d.a);
      d.a = s.a;
      break;
    case 12:  // xor: Sc.(1 - Da) + Dc.(1 - Sa), Da' = Sa + Da - 2.Sa.Da
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] * (1 - d.a) + d.c[i] * (1 - s.a);
      d.a = s.a + d.a - 2 * s.a * d.a;
      break;
    case 13:  // plus, saturating
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] + d.c[i];
      d.a = s.a + d.a;
      return StoreClipped(p, d);
    case 15:
    case 30:  // multiply: Sc.Dc
      return Separable(p, s, [](double sc, double dc, double, double) { return sc * dc; });
    case 16:  // screen: Sc + Dc - Sc.Dc
      if (s.a <= 0) return;
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] + d.c[i] - s.c[i] * d.c[i];
      d.a = s.a + d.a - s.a * d.a;
      return StoreClipped(p, d);
    case 17:  // overlay: hard-light with source and destination swapped
      return Separable(p, s, [](double sc, double dc, double sa, double da) {
        return 2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
      });
    case 18:  // darken
      return Separable(p, s, [](double sc, double dc, double sa, double da) { return std::min(sc * da, dc * sa); });
    case 19:  // lighten
      return Separable(p, s, [](double sc, double dc, double sa, double da) { return std::max(sc * da, dc * sa); });
    case 20:  // colour-dodge
      return Separable(p, s, [](double sc, double dc, double sa, double da) {
        if (sc * da + dc * sa >= sa * da) return sa * da;
        return dc * sa / (1 - sc / sa);
      });
    case 21:  // colour-burn
      return Separable(p, s, [](double sc, double dc, double sa, double da) {
        if (sc * da + dc * sa <= sa * da) return 0.0;
        return sa * (sc * da + dc * sa - sa * da) / sc;
      });
    case 22:  // hard-light
      return Separable(p, s, [](double sc, double dc, double sa, double da) {
        return 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
      });
    case 23:  // soft-light
      return Separable(p, s, SoftLight);
    case 24:  // difference: Sc + Dc - 2.min(Sc.Da, Dc.Sa)
      if (s.a <= 0) return;
      for (int i = 0; i < 3; ++i) d.c[i] = s.c[i] + d.c[i] - 2 * std::min(s.c[i] * d.a, d.c[i] * s.a);
      d.a = s.a + d.a - s.a * d.a;
      return StoreClipped(p, d);
    case 25:  // exclusion: Sc.Da + Dc.Sa - 2.Sc.Dc, plus the outside terms
      return Separable(p, s, [](double sc, double dc, double sa, double da) { return sc * da + dc * sa - 2 * sc * dc; });
    default:
      return;
  }
  Store(p, d);
}

void CA_BlendRow(int code, uint8_t* dest, const uint8_t* source, int count) {
  for (int i = 0; i < count; ++i, dest += 4, source += 4) {
    const unsigned a = source[3];
    CA_BlendPixel(code, dest, static_cast<uint8_t>((source[0] * a + 255) >> 8),
                  static_cast<uint8_t>((source[1] * a + 255) >> 8), static_cast<uint8_t>((source[2] * a + 255) >> 8),
                  static_cast<uint8_t>(a), 255);
  }
}
