/*
 * Packs a 102 by 126 colour picture into a small fixed-size block and back, and converts such
 * pictures to and from 24-bit bitmap files. Encode reduces each 3 by 3 cell to one colour, picks a
 * palette of 16 and stores a 4-bit index per cell behind a header with a checksum. DecodeBlock
 * checks that header and sum, then hands over to DecodePayload, which can also be called directly
 * on a bare payload. Pictures hold their pixels row by row from the top, and the writing functions
 * expect a full-sized one. Detail inside a cell is lost.
 */
#include "card_photo.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace card_photo {

namespace {

// Must divide both picture sides exactly, or pixels at the edges would belong to no cell. It is
// also stored in the block header, so changing it makes DecodeBlock refuse older blocks.
constexpr int kCell = 3;
constexpr int kCellsX = kWidth / kCell;   // 34
constexpr int kCellsY = kHeight / kCell;  // 42
// Sixteen colours of three bytes each.
constexpr size_t kPaletteBytes = 48;
constexpr size_t kCellBytes = kCellsX * kCellsY / 2;  // 714
// 102 pixels take 306 bytes, padded to the multiple of four that bitmap rows need.
constexpr size_t kRowBytes = 308;

// Adds up the entire payload, modulo 65536, including bytes after the last cell index.
uint16_t PayloadSum(const uint8_t* payload) {
  uint16_t sum = 0;
  for (size_t i = 0; i < kPayloadSize; ++i) sum = static_cast<uint16_t>(sum + payload[i]);
  return sum;
}

// The squared distance is enough because it is just compared. Its largest value, 195075, fits an
// int.
int Distance(const Rgb& a, const Rgb& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The weights add up to 1000 and are not divided out, since the result serves for ordering alone.
int Luma(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

Block Encode(const Picture& picture) {
  // Average colour of each cell.
  std::vector<Rgb> cells(kCellsX * kCellsY);
  for (int cy = 0; cy < kCellsY; ++cy) {
    for (int cx = 0; cx < kCellsX; ++cx) {
      int r = 0, g = 0, b = 0;
      for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
          const Rgb& p = picture[(cy * kCell + y) * kWidth + cx * kCell + x];
          r += p.r, g += p.g, b += p.b;
        }
      }
      const int n = kCell * kCell;
      // Adding half the divisor rounds to nearest: a sum of 14 over nine pixels gives 2, where
      // plain division gives 1.
      cells[cy * kCellsX + cx] = Rgb{static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
                                     static_cast<uint8_t>((b + n / 2) / n)};
    }
  }
  // The palette: the distinct colours when there are at most 16, else the
  // mean colour of 16 equal runs of the cells ordered by brightness.
  std::vector<Rgb> palette;
  // The map is ordered by the packed colour, so the palette order does not depend on where the
  // colours appear in the picture.
  std::map<uint32_t, Rgb> distinct;
  for (const Rgb& c : cells) distinct[(c.r << 16) | (c.g << 8) | c.b] = c;
  if (distinct.size() <= 16) {
    for (const auto& e : distinct) palette.push_back(e.second);
  } else {
    std::vector<Rgb> sorted = cells;
    // A stable sort keeps cells of equal brightness in picture order, so equal pictures give equal
    // blocks.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Rgb& a, const Rgb& b) { return Luma(a) < Luma(b); });
    for (int k = 0; k < 16; ++k) {
      // 1428 cells split into runs of 89 or 90, for example 0..89, 89..178 and 267..357, so n is
      // never zero.
      size_t from = sorted.size() * k / 16, to = sorted.size() * (k + 1) / 16;
      int r = 0, g = 0, b = 0, n = static_cast<int>(to - from);
      for (size_t i = from; i < to; ++i) r += sorted[i].r, g += sorted[i].g, b += sorted[i].b;
      palette.push_back(Rgb{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n)});
    }
    // A few rounds of k-means move the colours to where the cells are.
    for (int round = 0; round < 8; ++round) {
      long sum[16][3] = {}, count[16] = {};
      for (const Rgb& c : cells) {
        int best = 0;
        for (int k = 1; k < 16; ++k)
          if (Distance(c, palette[k]) < Distance(c, palette[best])) best = k;
        sum[best][0] += c.r, sum[best][1] += c.g, sum[best][2] += c.b, ++count[best];
      }
      for (int k = 0; k < 16; ++k) {
        // A colour that no cell chose keeps its value; this also avoids dividing by zero.
        if (count[k] == 0) continue;
        palette[k] = Rgb{static_cast<uint8_t>(sum[k][0] / count[k]), static_cast<uint8_t>(sum[k][1] / count[k]),
                         static_cast<uint8_t>(sum[k][2] / count[k])};
      }
    }
  }
  // Unused entries become black. The searches take the lowest index on a tie, so a filler never
  // displaces an equal colour before it.
  palette.resize(16, Rgb{0, 0, 0});

  Block block{};
  uint8_t* payload = block.data() + kHeaderSize;
  for (int i = 0; i < 16; ++i) {
    payload[3 * i] = palette[i].r;
    payload[3 * i + 1] = palette[i].g;
    payload[3 * i + 2] = palette[i].b;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    int best = 0;
    for (int k = 1; k < 16; ++k)
      if (Distance(cells[i], palette[k]) < Distance(cells[i], palette[best])) best = k;
    uint8_t& byte = payload[kPaletteBytes + i / 2];
    // Even cells use the high half of the byte and odd cells the low half: indexes 5 and 12 share
    // the byte 0x5C.
    byte = static_cast<uint8_t>(i % 2 == 0 ? (best << 4) | (byte & 0x0F) : (byte & 0xF0) | best);
  }
  block[0] = 'P';
  block[1] = 'H';
  block[2] = 1;
  block[3] = kCell;
  Put16(&block[4], kWidth);
  Put16(&block[6], kHeight);
  // The sum is taken last, when the palette and all the indexes are in place.
  Put16(&block[8], PayloadSum(payload));
  return block;
}

// Needs at least 762 bytes (48 + 714) and leaves the output untouched when it refuses. An index is
// at most 15, so it cannot point past the palette.
bool DecodePayload(const uint8_t* payload, size_t size, Picture* out) {
  if (!payload || size < kPaletteBytes + kCellBytes) return false;
  out->assign(kWidth * kHeight, Rgb{0, 0, 0});
  for (int cy = 0; cy < kCellsY; ++cy) {
    for (int cx = 0; cx < kCellsX; ++cx) {
      size_t i = cy * kCellsX + cx;
      uint8_t byte = payload[kPaletteBytes + i / 2];
      int k = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
      Rgb c{payload[3 * k], payload[3 * k + 1], payload[3 * k + 2]};
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) (*out)[(cy * kCell + y) * kWidth + cx * kCell + x] = c;
    }
  }
  return true;
}

// Takes no length, so the caller must supply the header and the full payload.
bool DecodeBlock(const uint8_t* block, Picture* out) {
  if (!block || block[0] != 'P' || block[1] != 'H' || block[2] != 1 || block[3] != kCell) return false;
  if ((block[8] | block[9] << 8) != PayloadSum(block + kHeaderSize)) return false;
  return DecodePayload(block + kHeaderSize, kPayloadSize, out);
}

std::vector<uint8_t> ToBitmapFile(const Picture& picture) {
  // The zero fill also provides the compression field and the two padding bytes of each row, which
  // are not written below.
  std::vector<uint8_t> file(kBitmapFileSize, 0);
  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, kBitmapFileSize);
  Put32(h + 10, 54);
  Put32(h + 14, 40);
  Put32(h + 18, kWidth);
  Put32(h + 22, kHeight);
  Put16(h + 26, 1);
  Put16(h + 28, 24);
  Put32(h + 34, kRowBytes * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    // The positive height means bottom row first, so the top row lands last, at 54 + 125 * 308 =
    // 38554.
    uint8_t* row = h + 54 + (kHeight - 1 - y) * kRowBytes;
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& p = picture[y * kWidth + x];
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
    }
  }
  return file;
}

bool FromBitmapFile(const uint8_t* data, size_t size, Picture* out) {
  if (!data || size < kBitmapFileSize || data[0] != 'B' || data[1] != 'M') return false;
  // The height is compared as a signed number, so a top-down bitmap, stored with -126, is refused.
  if (static_cast<int32_t>(Get32(data + 18)) != kWidth || static_cast<int32_t>(Get32(data + 22)) != kHeight ||
      (data[28] | data[29] << 8) != 24)
    return false;
  uint32_t offset = Get32(data + 10);
  // Testing the offset first keeps the subtraction from wrapping.
  if (offset > size || size - offset < kRowBytes * kHeight) return false;
  out->assign(kWidth * kHeight, Rgb{0, 0, 0});
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = data + offset + (kHeight - 1 - y) * kRowBytes;
    for (int x = 0; x < kWidth; ++x) (*out)[y * kWidth + x] = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
  }
  return true;
}

// Draws diagonal-looking bands of at most eight colours, aligned to the 3-pixel cells. Encode
// therefore takes its exact-palette branch, and decoding returns the same picture. A seed of zero
// or more keeps the band in 0..7; with seed 2 the top left band is 10 % 8 = 2, which gives the
// colour (60, 160, 140).
Picture SamplePicture(int seed) {
  Picture p(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int band = ((x / 3) * 7 + (y / 3) * 3 + seed * 5) % 8;
      p[y * kWidth + x] = Rgb{static_cast<uint8_t>(30 * band), static_cast<uint8_t>(200 - 20 * band),
                              static_cast<uint8_t>((seed * 40 + 60) % 256)};
    }
  }
  return p;
}

}  // namespace card_photo
