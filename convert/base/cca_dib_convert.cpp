// Format conversion: one row routine per (source, target) pair, chosen
// once per call.
#include <cstring>
#include <memory>

#include "base/cca_dib.h"
#include "base/cca_dib_compositor.h"

namespace {

// Grey of B, G, R with the single-precision weights summed in extended
// precision and truncated: white gives 254.
struct GreyTable {
  // One product per channel value, so a pixel costs three lookups and two additions.
  long double r[256], g[256], b[256];
  GreyTable() {
    for (int i = 0; i < 256; ++i) {
      r[i] = static_cast<long double>(0.3f) * i;
      g[i] = static_cast<long double>(0.59f) * i;
      b[i] = static_cast<long double>(0.11f) * i;
    }
  }
  uint8_t operator()(int red, int green, int blue) const {
    // As floats the three weights sum to slightly less than 1, so white comes to about 254.999996
    // and the cast drops the fraction. Rounding or a float sum could change the result.
    return static_cast<uint8_t>(static_cast<int>(r[red] + g[green] + b[blue]));
  }
};

const GreyTable& Grey() {
  // Built on the first call and shared by all later ones.
  static const GreyTable table;
  return table;
}

// c' = round(c x a / 255) + (255 - a), rounding half away from zero.
inline uint8_t OverWhite(uint32_t c, uint32_t a) {
  // Adding 255 before dividing by 510 does the rounding in integers. For c = 100 and a = 128 this
  // is 25855 / 510 = 50, plus 127, giving 177. Alpha 0 gives 255 and alpha 255 gives c unchanged.
  return static_cast<uint8_t>((2 * c * a + 255) / 510 + (255 - a));
}

// One row's work order. in points at the start of the full source row and left is a pixel offset
// into it, which each routine scales itself; out already points at the first target pixel. src
// serves the palette lookups.
struct Row {
  const CCA_Dib* src;
  const uint8_t* in;
  uint8_t* out;
  int left;
  int width;
};

using RowFn = void (*)(const Row&);

inline int BitAt(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

inline void PutBgr(uint8_t* p, uint32_t argb) {
  p[0] = uint8_t(argb);
  p[1] = uint8_t(argb >> 8);
  p[2] = uint8_t(argb >> 16);
}

void Bit1To4(const Row& r) {
  // Uses only the values 0 and 255, which CloneConvert relies on when it places the two palette
  // colours.
  for (int x = 0; x < r.width; ++x) r.out[x] = BitAt(r.in, r.left + x) ? 255 : 0;
}
template <int N, bool Word>
void Bit1ToColour(const Row& r) {
  const uint32_t c[2] = {r.src->GetPaletteEntry(0), r.src->GetPaletteEntry(1)};
  for (int x = 0; x < r.width; ++x) {
    uint32_t e = c[BitAt(r.in, r.left + x)];
    uint8_t* p = r.out + x * N;
    // Word copies all four bytes of the palette entry, its top byte included, and so needs N = 4.
    // Otherwise only the colour is copied, and a fourth byte becomes 255.
    if (Word) {
      std::memcpy(p, &e, 4);
    } else {
      PutBgr(p, e);
      if (N == 4) p[3] = 255;
    }
  }
}
template <int N, bool Word>
void Index8ToColour(const Row& r) {
  uint32_t c[256];
  // Read once per row, and for all 256 values, so any index byte finds a slot in c.
  for (int i = 0; i < 256; ++i) c[i] = r.src->GetPaletteEntry(i);
  const uint8_t* in = r.in + r.left;
  for (int x = 0; x < r.width; ++x) {
    uint8_t* p = r.out + x * N;
    if (Word) {
      std::memcpy(p, &c[in[x]], 4);
    } else {
      PutBgr(p, c[in[x]]);
      if (N == 4) p[3] = 255;
    }
  }
}
template <int In>
void ColourToGrey(const Row& r) {
  const GreyTable& grey = Grey();
  const uint8_t* in = r.in + r.left * In;
  // Pixels are stored B, G, R, hence the reversed arguments; a fourth byte is skipped.
  for (int x = 0; x < r.width; ++x, in += In) r.out[x] = grey(in[2], in[1], in[0]);
}
template <int In, int Out>
void ColourToColour(const Row& r) {
  const uint8_t* in = r.in + r.left * In;
  uint8_t* out = r.out;
  for (int x = 0; x < r.width; ++x, in += In, out += Out) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    if (Out == 4) out[3] = 255;
  }
}
// Lays the pixel over white before taking the grey, so a fully transparent pixel gives 254
// whatever its colour.
void AlphaToGrey(const Row& r) {
  const GreyTable& grey = Grey();
  const uint8_t* in = r.in + r.left * 4;
  for (int x = 0; x < r.width; ++x, in += 4)
    r.out[x] = grey(OverWhite(in[2], in[3]), OverWhite(in[1], in[3]), OverWhite(in[0], in[3]));
}
template <int Out>
void AlphaToColour(const Row& r) {
  const uint8_t* in = r.in + r.left * 4;
  uint8_t* out = r.out;
  for (int x = 0; x < r.width; ++x, in += 4, out += Out) {
    out[0] = OverWhite(in[0], in[3]);
    out[1] = OverWhite(in[1], in[3]);
    out[2] = OverWhite(in[2], in[3]);
    if (Out == 4) out[3] = 255;
  }
}

RowFn Pick(int from, int to) {
  // The key is the source format's digit followed by the target's: 57 turns format 5 into format
  // 7. It is unambiguous only while format numbers have one digit. Pairs not listed give null, and
  // CloneConvert then fails.
  switch (from * 10 + to) {
    case 24: return Bit1To4;
    case 25: return Bit1ToColour<3, false>;
    case 26: return Bit1ToColour<4, false>;
    case 27: return Bit1ToColour<4, true>;
    case 45: return Index8ToColour<3, false>;
    case 46: return Index8ToColour<4, false>;
    case 47: return Index8ToColour<4, true>;
    case 54: return ColourToGrey<3>;
    case 56: return ColourToColour<3, 4>;
    case 57: return ColourToColour<3, 4>;
    case 64: return ColourToGrey<4>;
    case 65: return ColourToColour<4, 3>;
    case 67: return ColourToColour<4, 4>;
    case 74: return AlphaToGrey;
    case 75: return AlphaToColour<3>;
    case 76: return AlphaToColour<4>;
    default: return nullptr;
  }
}

}  // namespace

CCA_Dib* CCA_DibCompositor::CloneConvert(int format, const CCA_Rect* clip) const {
  const int from = m_dib->GetFormat();
  // Tested before the equal-format shortcut, so a mask is refused even when its own format is
  // asked for.
  if (from == CA_DIB_MASK1 || from == CA_DIB_MASK8) return nullptr;
  if (from == format) return Clone(clip);
  RowFn fn = Pick(from, format);
  if (!fn || !m_dib->GetBuffer()) return nullptr;
  CCA_Rect area;
  if (!ClipRect(clip, &area)) return nullptr;
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(area.Width(), area.Height(), format)) return nullptr;
  for (int y = 0; y < area.Height(); ++y)
    fn(Row{m_dib, m_dib->GetScanline(area.top + y), out->GetScanline(y), area.left, area.Width()});
  if (format == CA_DIB_INDEX8) {
    out->BuildPalette();
    // The rows of a 1-bit source hold only 0 and 255, so its two colours belong at those entries.
    // They are set after BuildPalette so that they are the last values written.
    if (from == CA_DIB_INDEX1) {
      out->SetPaletteEntry(0, m_dib->GetPaletteEntry(0));
      out->SetPaletteEntry(255, m_dib->GetPaletteEntry(1));
    }
  }
  return out.release();
}
