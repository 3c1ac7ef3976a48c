// The converter library's bitmap: every decoder returns one, every encoder
// takes one and the render device draws into one. Rows run top to bottom,
// each starting on a 4-byte boundary. Colours are ARGB words 0xAARRGGBB; a
// 32-bit pixel is stored as B, G, R, A and a 24-bit one as B, G, R.
//
// The pixel machinery (conversion, resampling, compositing) lives in the
// companion CCA_DibCompositor that each bitmap owns; the operations below
// forward to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/cca_object.h"
#include "base/cca_point.h"
#include "base/cca_rect.h"

class CCA_ClipRgn;
class CCA_DibCompositor;
class CCA_Matrix;

// Format codes.
enum CA_DibFormat {
  CA_DIB_MASK1 = 1,   // 1-bit mask, most significant bit first, no palette
  CA_DIB_INDEX1 = 2,  // 1-bit indexed; default palette black, white
  CA_DIB_MASK8 = 3,   // 8-bit coverage or alpha, no palette
  CA_DIB_INDEX8 = 4,  // 8-bit indexed; default palette the grey ramp
  CA_DIB_RGB = 5,     // B, G, R
  CA_DIB_RGB32 = 6,   // B, G, R, 255
  CA_DIB_ARGB = 7,    // B, G, R, A with straight alpha
};

// Bits per pixel of a format code, 0 for an unknown code.
int CA_DibFormatBpp(int format);
// Bytes per row: (width x bpp + 31) / 32 x 4, in 64 bits.
uint64_t CA_DibPitch(int64_t width, int bpp);
// The largest pixel buffer a bitmap may have (2 GiB; lower in fuzz builds).
uint64_t CA_DibByteLimit();
// True when a width x height bitmap of the format is positive in both
// sizes and within CA_DibByteLimit. Decoders ask before allocating.
bool CA_DibSizeFits(int64_t width, int64_t height, int format);

// The three low bytes of a colour value: blue (low), green, red (high).
void CA_SplitColor(uint32_t value, uint8_t* low, uint8_t* middle, uint8_t* high);

class CCA_Dib : public CCA_Object {
 public:
  CCA_Dib();
  ~CCA_Dib() override;
  CCA_Dib(const CCA_Dib&) = delete;
  CCA_Dib& operator=(const CCA_Dib&) = delete;

  // Sets the size and format and drops the palette. With a buffer the
  // bitmap borrows it (pitch x height bytes); otherwise it allocates a
  // zero-filled one. 0 for a size that is not positive or too large, an
  // unknown format or a failed allocation.
  int Create(int width, int height, int format, uint8_t* buffer = nullptr);
  // Create for a decoder that writes every row in full before anyone reads
  // the bitmap: only the padding at each row's end is zeroed.
  int CreateForRows(int width, int height, int format);
  // Drops this bitmap's pixels and palette and takes the other's pixels,
  // palette, compositor, size and format; the other is left empty.
  void TakeOver(CCA_Dib& other);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  uint32_t GetPitch() const { return m_pitch; }
  int GetBPP() const { return m_bpp; }
  int GetFormat() const { return static_cast<int>(m_format); }
  uint8_t* GetBuffer() const { return m_data; }
  uint8_t* GetScanline(int y) const { return m_data + static_cast<size_t>(y) * m_pitch; }
  bool IsBorrowed() const { return m_borrowed != 0; }
  // The palette table, or null when the default entries apply.
  const uint32_t* GetPaletteTable() const { return m_palette; }
  CCA_DibCompositor* GetCompositor() const { return m_compositor; }

  // 2^bpp for up to 8 bpp, else 0.
  int GetPaletteSize() const;
  // Creates the default table (black, white or the grey ramp) once.
  void BuildPalette();
  // Entry of the table, or the default grey where there is none.
  uint32_t GetPaletteEntry(int index) const;
  void SetPaletteEntry(int index, uint32_t argb);
  void SetPalette(const uint32_t* entries, int count);

  // ARGB of a pixel; 0 outside the bitmap and for the mask formats.
  uint32_t GetPixel(int x, int y) const;
  // Ignored outside the bitmap; indexed formats store the nearest entry.
  void SetPixel(int x, int y, uint32_t argb);
  // Fills every pixel; the mask formats take the colour's alpha.
  void Clear(uint32_t argb);

  // New bitmaps owned by the caller, or null (the clip area does not meet
  // the bitmap, the conversion does not exist, allocation failed).
  CCA_Dib* Clone(const CCA_Rect* clip = nullptr) const;
  CCA_Dib* CloneConvert(int format, const CCA_Rect* clip = nullptr) const;
  CCA_Dib* StretchTo(int width, int height, const CCA_Rect* clip = nullptr) const;
  // leftTop (two ints) receives where the new bitmap's top-left pixel lies
  // in the transformed space.
  CCA_Dib* TransformTo(const CCA_Matrix& matrix, int* leftTop, const CCA_Rect* clip = nullptr) const;
  CCA_Dib* FlipImage(int mirrorLeftRight, int mirrorTopBottom, const CCA_Rect* clip = nullptr) const;

  void FlipVertical();
  // A = floor(a x A / 255) on 32-bit bitmaps.
  void MultiplyAlpha(int a);
  // Scales the alpha by an 8-bit mask or clears it where a 1-bit mask is 0,
  // turning the bitmap into format 7 first.
  void MultiplyAlphaByMask(const CCA_Dib* mask);

  // The placed operations return 0 when nothing is to be done, else 1.
  int CopyBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin);
  int FillByMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin);
  int CompositeBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin,
                      const CCA_ClipRgn* clip);
  int CompositeMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin,
                    const CCA_ClipRgn* clip);
  int BlendRect(const CCA_Rect* rect, uint32_t argb);

 private:
  friend class CCA_DibCompositor;

  void ReleasePixels();
  int Allocate(int width, int height, int format, uint8_t* buffer, bool zeroFill);

  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_pitch = 0;
  int32_t m_bpp = 0;
  uint32_t m_format = 0;
  uint8_t* m_data = nullptr;
  int32_t m_borrowed = 0;
  uint32_t* m_palette = nullptr;
  CCA_DibCompositor* m_compositor = nullptr;
};
