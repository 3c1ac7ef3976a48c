// The engine's bitmaps: what image decoding hands out and what the tile
// merger glues together. Rows run top to bottom, each starting on a 4-byte
// boundary; colour pixels are stored B, G, R (then A or a pad byte), CMYK
// ones C, M, Y, K, and 1-bit rows most significant bit first. Colours are
// ARGB words 0xAARRGGBB. No poppler type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pdf_engine {

// Format code = alpha kind x 256 + bits per pixel. Alpha kinds: 0 plain,
// 1 mask (the value is coverage), 2 with alpha, 4 CMYK, 6 CMYK with alpha.
enum BitmapFormat : int {
  kBitmapNone = 0,
  kBitmap1 = 0x001,          // 1-bit, palette of 2 (default black, white)
  kBitmapMask1 = 0x101,      // 1-bit mask, 1 = painted
  kBitmapCmyk1 = 0x401,
  kBitmap8 = 0x008,          // 8-bit, palette of 256 (default grey ramp)
  kBitmapMask8 = 0x108,      // 8-bit coverage
  kBitmapAlpha8 = 0x208,
  kBitmapCmyk8 = 0x408,
  kBitmapCmykAlpha8 = 0x608,
  kBitmapRgb = 0x018,        // B, G, R
  kBitmapRgbAlpha24 = 0x218,
  kBitmapRgb32 = 0x020,      // B, G, R, pad (255)
  kBitmapArgb = 0x220,       // B, G, R, A, straight alpha
  kBitmapCmyk = 0x420,       // C, M, Y, K
  kBitmapCmykAlpha = 0x620,
};

inline int BitmapAlphaKind(int format) { return format >> 8; }
inline int BitmapBpp(int format) { return format & 0xff; }
// True for the formats a Bitmap can hold pixels in (the others are names
// only: the engine never makes them, and converting to them fails).
bool BitmapFormatHeld(int format);

// Bitmaps larger than this many pixels are never allocated.
constexpr int64_t kMaxBitmapPixels = 100000000;

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  Bitmap(Bitmap&&) = default;
  Bitmap& operator=(Bitmap&&) = default;

  // A zero-filled bitmap without palette. False (and the bitmap left as it
  // was) for a size that is not positive or above kMaxBitmapPixels, or a
  // format not held.
  bool Create(int width, int height, int format);

  int width() const { return width_; }
  int height() const { return height_; }
  int format() const { return format_; }
  int bpp() const { return BitmapBpp(format_); }
  size_t pitch() const { return pitch_; }
  bool empty() const { return pixels_.empty(); }
  uint8_t* buffer() { return pixels_.data(); }
  const uint8_t* buffer() const { return pixels_.data(); }
  uint8_t* row(int y) { return pixels_.data() + y * pitch_; }
  const uint8_t* row(int y) const { return pixels_.data() + y * pitch_; }

  // Palette entries (ARGB) of a 1- or 8-bit plain bitmap; empty when the
  // default entries apply.
  const std::vector<uint32_t>& palette() const { return palette_; }
  void SetPalette(std::vector<uint32_t> entries);
  // The palette entry, or the default one (black/white, grey ramp).
  uint32_t PaletteEntry(int index) const;

  // ARGB of a pixel (masks: grey of their value with alpha 255); 0 outside.
  uint32_t GetPixel(int x, int y) const;
  // Every pixel: colour formats take the colour, masks its alpha, indexed
  // formats the nearest palette entry, CMYK the colour's plain conversion.
  void Clear(uint32_t argb);

  // A new bitmap of another format, or null when there is no way there.
  // Colour to 1- or 8-bit plain gives grey; CMYK to RGB is the plain
  // complement (R = 255 - min(255, C + K) ...); masks become grey.
  std::unique_ptr<Bitmap> ConvertTo(int format) const;
  // The same in place; false (bitmap unchanged) when there is no way.
  bool Convert(int format);
  // A new bitmap of the size (nearest-neighbour for 1-bit formats, an area
  // average otherwise), or null.
  std::unique_ptr<Bitmap> Stretch(int width, int height) const;
  // Copies source (of the same format) in with its top-left pixel at
  // (x, y); what falls outside is left out. False for another format.
  bool CopyIn(int x, int y, const Bitmap& source);
  // Row i changes place with row height - 1 - i.
  void FlipRows();
  // Undoes a soft mask's premultiplication against the matte colour
  // (0xRRGGBB): each colour channel c of a pixel whose mask value m is
  // not 0 becomes k + (c - k) x 255 / m, clamped. The bitmap must be ARGB,
  // the mask 8-bit mask of the same size; false otherwise.
  bool UnpremultiplyMatte(const Bitmap& mask, uint32_t matte);
  // Turns the bitmap ARGB and scales its alpha by the mask (a 1- or 8-bit
  // mask of the same size): A = A x m / 255. False when it cannot.
  bool MultiplyMask(const Bitmap& mask);

 private:
  int width_ = 0, height_ = 0, format_ = kBitmapNone;
  size_t pitch_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<uint32_t> palette_;
};

}  // namespace pdf_engine
