// The engine's bitmaps: creation, pixel access, format conversion,
// resampling and the alpha work image decoding needs.
#include "pdf/engine/pdf_bitmap.h"

#include <algorithm>
#include <utility>

namespace pdf_engine {
namespace {

// Packs alpha into the top byte, then red, green and blue. Each argument must be within 0 to 255,
// because a larger one would spill into the neighbouring channel.
uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
int ChannelA(uint32_t c) { return (c >> 24) & 0xff; }
int ChannelR(uint32_t c) { return (c >> 16) & 0xff; }
int ChannelG(uint32_t c) { return (c >> 8) & 0xff; }
int ChannelB(uint32_t c) { return c & 0xff; }

// The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and pure
// red gives 76.
int Luminance(uint32_t c) {
  return (ChannelR(c) * 299 + ChannelG(c) * 587 + ChannelB(c) * 114 + 500) /
         1000;
}

// Black is added to each ink and the sum is capped at 255. With c 200 and k 100 the sum 300
// becomes 255 and red is 0; without the cap red would go negative and spoil the packed value.
uint32_t CmykToArgb(int c, int m, int y, int k) {
  return Argb(255, 255 - std::min(255, c + k), 255 - std::min(255, m + k),
              255 - std::min(255, y + k));
}

// The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1, shifted down by 5.
// SetBit uses the same order and leaves the other seven bits alone.
bool GetBit(const uint8_t* row, int x) {
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
void SetBit(uint8_t* row, int x, bool on) {
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (on)
    row[x >> 3] |= bit;
  else
    row[x >> 3] &= static_cast<uint8_t>(~bit);
}

// Index of the palette entry nearest to the colour.
int NearestEntry(const Bitmap& bitmap, int count, uint32_t argb) {
  int best = 0;
  long best_distance = -1;
  // PaletteEntry supplies a default for missing entries, so count may exceed the palette's size.
  // Alpha is ignored, and on a tie the lower index wins.
  for (int i = 0; i < count; ++i) {
    uint32_t e = bitmap.PaletteEntry(i);
    long dr = ChannelR(e) - ChannelR(argb), dg = ChannelG(e) - ChannelG(argb),
         db = ChannelB(e) - ChannelB(argb);
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// Writes an ARGB colour (or, for CMYK targets, its complement) into one
// pixel of a byte-aligned format.
void StorePixel(uint8_t* p, int format, uint32_t argb) {
  switch (format) {
    case kBitmapMask8:
      p[0] = static_cast<uint8_t>(Luminance(argb));
      break;
    case kBitmapRgb:
    case kBitmapRgb32:
    case kBitmapArgb:
      // Colour bytes are stored blue, green, red, the order GetPixel reads them in.
      p[0] = static_cast<uint8_t>(ChannelB(argb));
      p[1] = static_cast<uint8_t>(ChannelG(argb));
      p[2] = static_cast<uint8_t>(ChannelR(argb));
      if (format == kBitmapRgb32) p[3] = 255;
      if (format == kBitmapArgb) p[3] = static_cast<uint8_t>(ChannelA(argb));
      break;
    case kBitmapCmyk:
      // With black left at 0, CmykToArgb gives back the same red, green and blue. The alpha is
      // lost.
      p[0] = static_cast<uint8_t>(255 - ChannelR(argb));
      p[1] = static_cast<uint8_t>(255 - ChannelG(argb));
      p[2] = static_cast<uint8_t>(255 - ChannelB(argb));
      p[3] = 0;
      break;
    default:
      break;
  }
}

}  // namespace

// Create and ConvertTo refuse every format not listed here. A format added to the list also needs
// its cases in GetPixel, Clear and StorePixel.
bool BitmapFormatHeld(int format) {
  switch (format) {
    case kBitmap1:
    case kBitmapMask1:
    case kBitmap8:
    case kBitmapMask8:
    case kBitmapRgb:
    case kBitmapRgb32:
    case kBitmapArgb:
    case kBitmapCmyk:
      return true;
    default:
      return false;
  }
}

bool Bitmap::Create(int width, int height, int format) {
  if (width <= 0 || height <= 0 || !BitmapFormatHeld(format)) return false;
  // Widened before multiplying, since 65536 by 65536 would already overflow a 32-bit int.
  if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) return false;
  // Rows are padded to a multiple of 4 bytes. A 1-bit row of 33 pixels takes (33 + 31) / 32 * 4 =
  // 8 bytes.
  size_t pitch =
      (static_cast<size_t>(width) * BitmapBpp(format) + 31) / 32 * 4;
  // The pixels are built in a local vector and the members set only afterwards, so a failed
  // allocation leaves the bitmap as it was.
  std::vector<uint8_t> pixels;
  try {
    // All bytes start at zero, which reads as transparent black in kBitmapArgb but as white in
    // kBitmapCmyk, where zero means no ink.
    pixels.assign(pitch * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  pitch_ = pitch;
  pixels_ = std::move(pixels);
  // The old palette goes with the old pixels, so SetPalette has to come after Create.
  palette_.clear();
  return true;
}

void Bitmap::SetPalette(std::vector<uint32_t> entries) {
  palette_ = std::move(entries);
}

// Entries beyond the palette fall back to black and white for 1-bit formats and to a grey ramp
// otherwise, where index 40 gives 0xFF282828. A short or missing palette therefore still yields a
// colour.
uint32_t Bitmap::PaletteEntry(int index) const {
  if (index >= 0 && static_cast<size_t>(index) < palette_.size())
    return palette_[index];
  if (bpp() == 1) return index ? 0xFFFFFFFFu : 0xFF000000u;
  int v = std::clamp(index, 0, 255);
  return Argb(255, v, v, v);
}

uint32_t Bitmap::GetPixel(int x, int y) const {
  // Outside the bitmap the answer is 0, the same as a fully transparent black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* r = row(y);
  switch (format_) {
    case kBitmap1:
      return PaletteEntry(GetBit(r, x));
    case kBitmapMask1:
      // Mask formats return their value as an opaque grey, so it is found in the luminance and not
      // in the alpha. ConvertTo depends on this.
      return GetBit(r, x) ? 0xFFFFFFFFu : 0xFF000000u;
    case kBitmap8:
      return PaletteEntry(r[x]);
    case kBitmapMask8:
      return Argb(255, r[x], r[x], r[x]);
    case kBitmapRgb:
      return Argb(255, r[x * 3 + 2], r[x * 3 + 1], r[x * 3]);
    case kBitmapRgb32:
      return Argb(255, r[x * 4 + 2], r[x * 4 + 1], r[x * 4]);
    case kBitmapArgb:
      return Argb(r[x * 4 + 3], r[x * 4 + 2], r[x * 4 + 1], r[x * 4]);
    case kBitmapCmyk:
      return CmykToArgb(r[x * 4], r[x * 4 + 1], r[x * 4 + 2], r[x * 4 + 3]);
    default:
      return 0;
  }
}

// Mask formats take their value from the colour's alpha, palette formats from the nearest entry,
// and the rest store the colour itself.
void Bitmap::Clear(uint32_t argb) {
  if (empty()) return;
  switch (format_) {
    case kBitmap1:
    case kBitmapMask1: {
      bool on = format_ == kBitmapMask1 ? ChannelA(argb) >= 128
                                        : NearestEntry(*this, 2, argb) == 1;
      // The fill covers the padding as well, so bits past the row's end may be set.
      std::fill(pixels_.begin(), pixels_.end(), on ? 0xff : 0);
      return;
    }
    case kBitmap8:
      std::fill(pixels_.begin(), pixels_.end(),
                static_cast<uint8_t>(NearestEntry(*this, 256, argb)));
      return;
    case kBitmapMask8:
      std::fill(pixels_.begin(), pixels_.end(),
                static_cast<uint8_t>(ChannelA(argb)));
      return;
    default:
      break;
  }
  int step = bpp() / 8;
  for (int y = 0; y < height_; ++y) {
    uint8_t* r = row(y);
    for (int x = 0; x < width_; ++x) StorePixel(r + x * step, format_, argb);
  }
}

std::unique_ptr<Bitmap> Bitmap::ConvertTo(int format) const {
  if (empty() || !BitmapFormatHeld(format)) return nullptr;
  auto out = std::make_unique<Bitmap>();
  if (!out->Create(width_, height_, format)) return nullptr;
  if (format == format_) {
    // Only a copy in the same format keeps the palette. Other targets have none, and the luminance
    // values written below fit the defaults of PaletteEntry.
    out->pixels_ = pixels_;
    out->palette_ = palette_;
    return out;
  }
  bool source_mask = BitmapAlphaKind(format_) == 1;
  for (int y = 0; y < height_; ++y) {
    uint8_t* dst = out->row(y);
    for (int x = 0; x < width_; ++x) {
      uint32_t argb = GetPixel(x, y);
      switch (format) {
        case kBitmap1:
          SetBit(dst, x, Luminance(argb) >= 128);
          break;
        case kBitmapMask1:
          // A mask source always has alpha 255 from GetPixel, so its luminance is tested instead.
          // A mask value of 100 then gives 0, where the alpha test would give 1.
          SetBit(dst, x, (source_mask ? Luminance(argb) : ChannelA(argb)) >= 128);
          break;
        case kBitmap8:
          dst[x] = static_cast<uint8_t>(Luminance(argb));
          break;
        case kBitmapMask8:
          dst[x] = static_cast<uint8_t>(Luminance(argb));
          break;
        default:
          StorePixel(dst + x * (BitmapBpp(format) / 8), format, argb);
          break;
      }
    }
  }
  return out;
}

// Replaces the pixels in place once ConvertTo has succeeded; on failure nothing changes. Row
// pointers taken before a real conversion are no longer valid after it.
bool Bitmap::Convert(int format) {
  if (format == format_ && !empty()) return true;
  std::unique_ptr<Bitmap> converted = ConvertTo(format);
  if (!converted) return false;
  width_ = converted->width_;
  height_ = converted->height_;
  format_ = converted->format_;
  pitch_ = converted->pitch_;
  pixels_ = std::move(converted->pixels_);
  palette_ = std::move(converted->palette_);
  return true;
}

// Each target pixel is the average of the block of source pixels it covers. A size that Create
// refuses gives null.
std::unique_ptr<Bitmap> Bitmap::Stretch(int width, int height) const {
  if (empty()) return nullptr;
  auto out = std::make_unique<Bitmap>();
  if (!out->Create(width, height, format_)) return nullptr;
  out->palette_ = palette_;
  // Indexed pixels cannot be averaged: the nearest one is taken.
  bool nearest = bpp() == 1 || format_ == kBitmap8;
  int step = bpp() / 8;
  for (int y = 0; y < height; ++y) {
    int y0 = static_cast<int>(static_cast<int64_t>(y) * height_ / height);
    // Going from 10 rows to 4, target row 1 covers source rows 2 to 4. When enlarging, both
    // divisions can give the same row, and the max keeps one row in the block so that count below
    // is not zero.
    int y1 = std::max(
        y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * height_ / height));
    uint8_t* dst = out->row(y);
    for (int x = 0; x < width; ++x) {
      int x0 = static_cast<int>(static_cast<int64_t>(x) * width_ / width);
      int x1 = std::max(
          x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * width_ / width));
      if (nearest) {
        // A step of 0 bytes marks a 1-bit format, whose pixels must be copied bit by bit.
        if (step == 0)
          SetBit(dst, x, GetBit(row(y0), x0));
        else
          dst[x] = row(y0)[x0];
        continue;
      }
      for (int c = 0; c < step; ++c) {
        uint64_t sum = 0;
        for (int sy = y0; sy < y1; ++sy) {
          const uint8_t* src = row(sy);
          for (int sx = x0; sx < x1; ++sx) sum += src[sx * step + c];
        }
        uint64_t count = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
        // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2.
        dst[x * step + c] = static_cast<uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// Formats must match, and values are copied raw, so palette bitmaps need the same palette for
// their colours to survive.
bool Bitmap::CopyIn(int x, int y, const Bitmap& source) {
  if (source.format_ != format_ || empty() || source.empty()) return false;
  // The target area is clipped on all sides. A source 10 wide placed at -3 in a bitmap 5 wide
  // fills columns 0 to 4 from source columns 3 to 7.
  int left = std::max(0, x), top = std::max(0, y);
  int right = std::min(width_, x + source.width_);
  int bottom = std::min(height_, y + source.height_);
  // No overlap counts as success with nothing to copy; false is kept for mismatched or empty
  // bitmaps.
  if (left >= right || top >= bottom) return true;
  int step = bpp() / 8;
  for (int row_index = top; row_index < bottom; ++row_index) {
    const uint8_t* src = source.row(row_index - y);
    uint8_t* dst = row(row_index);
    if (step == 0) {
      for (int col = left; col < right; ++col)
        SetBit(dst, col, GetBit(src, col - x));
    } else {
      std::copy(src + (left - x) * step, src + (right - x) * step,
                dst + left * step);
    }
  }
  return true;
}

// Swaps whole rows, padding included, from the outside in. With 5 rows, 0 and 4 then 1 and 3
// change places and the middle one stays.
void Bitmap::FlipRows() {
  for (int i = 0; i < height_ / 2; ++i)
    std::swap_ranges(row(i), row(i) + pitch_, row(height_ - 1 - i));
}

// Undoes blending with a matte colour, using the mask as the alpha. Only the colour bytes change;
// applying the mask to the alpha channel is left to MultiplyMask.
bool Bitmap::UnpremultiplyMatte(const Bitmap& mask, uint32_t matte) {
  if (format_ != kBitmapArgb || mask.format_ != kBitmapMask8 ||
      mask.width_ != width_ || mask.height_ != height_)
    return false;
  // Matte channels in storage order: blue, green, red.
  const int k[3] = {ChannelB(matte), ChannelG(matte), ChannelR(matte)};
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = row(y);
    const uint8_t* m = mask.row(y);
    for (int x = 0; x < width_; ++x, p += 4) {
      int a = m[x];
      // At alpha 0 the original colour cannot be recovered, and the division below would fail.
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) {
        // With matte 255, stored value 155 and alpha 128, this is 255 - 25500 / 128 = 56. Rounding
        // in the stored data can push the result out of range, hence the clamp.
        int v = k[c] + (p[c] - k[c]) * 255 / a;
        p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return true;
}

bool Bitmap::MultiplyMask(const Bitmap& mask) {
  // Checked before the conversion, so a mask of the wrong size or kind leaves the bitmap in its
  // old format.
  if (mask.width_ != width_ || mask.height_ != height_ ||
      BitmapAlphaKind(mask.format_) != 1 || empty())
    return false;
  // Formats without alpha come out of this opaque, so for them the result below is simply the mask
  // value.
  if (!Convert(kBitmapArgb)) return false;
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = row(y);
    const uint8_t* m = mask.row(y);
    for (int x = 0; x < width_; ++x) {
      int value = mask.format_ == kBitmapMask1 ? (GetBit(m, x) ? 255 : 0) : m[x];
      // The existing alpha is scaled, not replaced, and 127 rounds the division: 200 with mask 128
      // gives 25727 / 255 = 100.
      p[x * 4 + 3] = static_cast<uint8_t>((p[x * 4 + 3] * value + 127) / 255);
    }
  }
  return true;
}

}  // namespace pdf_engine
