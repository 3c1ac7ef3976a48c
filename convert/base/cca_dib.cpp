/*
 * Holds a bitmap's pixel block, palette and single-pixel access, and passes cloning, resampling
 * and compositing to its compositor. Both create calls share one routine that checks the size,
 * gets the new block and only then drops the old contents. m_borrowed decides whether the pixel
 * block is freed. The compositor points back at its bitmap and must be re-aimed when it changes
 * hands. Until pixels have been supplied, GetPixel returns 0 and SetPixel and Clear do nothing.
 */
#include "base/cca_dib.h"

#include <cstring>

#include "base/ca_memory.h"
#include "base/cca_dib_compositor.h"

#ifndef CA_DIB_MAX_BYTES
// The cast makes the shift 64-bit, as 1 << 31 does not fit a 32-bit int.
#define CA_DIB_MAX_BYTES (uint64_t(1) << 31)
#endif

int CA_DibFormatBpp(int format) {
  switch (format) {
    case CA_DIB_MASK1:
    case CA_DIB_INDEX1:
      return 1;
    case CA_DIB_MASK8:
    case CA_DIB_INDEX8:
      return 8;
    case CA_DIB_RGB:
      return 24;
    case CA_DIB_RGB32:
    case CA_DIB_ARGB:
      return 32;
    default:
      // Zero makes CA_DibSizeFits refuse the code, so an unknown format never reaches the
      // allocation.
      return 0;
  }
}

uint64_t CA_DibPitch(int64_t width, int bpp) {
  // Rounds the row up to whole 32-bit words: 5 pixels at 24 bpp are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  return (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
}

uint64_t CA_DibByteLimit() { return CA_DIB_MAX_BYTES; }

bool CA_DibSizeFits(int64_t width, int64_t height, int format) {
  int bpp = CA_DibFormatBpp(format);
  if (width <= 0 || height <= 0 || bpp == 0) return false;
  if (width > INT32_MAX || height > INT32_MAX) return false;
  uint64_t pitch = CA_DibPitch(width, bpp);
  // Dividing the limit avoids multiplying pitch by height. With a 2 GiB limit and height 65536 the
  // pitch may be 32768, so 8192 pixels at 32 bpp just fit and 8193 (pitch 32772) do not.
  return pitch <= CA_DibByteLimit() / static_cast<uint64_t>(height);
}

void CA_SplitColor(uint32_t value, uint8_t* low, uint8_t* middle, uint8_t* high) {
  if (low) *low = static_cast<uint8_t>(value);
  if (middle) *middle = static_cast<uint8_t>(value >> 8);
  if (high) *high = static_cast<uint8_t>(value >> 16);
}

CCA_Dib::CCA_Dib() : m_compositor(new CCA_DibCompositor(this)) {}

CCA_Dib::~CCA_Dib() {
  ReleasePixels();
  delete m_compositor;
}

// A borrowed block belongs to whoever passed it in and is merely forgotten, while the palette is
// the bitmap's own and is freed either way. Size and format keep their old values, so callers set
// them afterwards.
void CCA_Dib::ReleasePixels() {
  if (!m_borrowed) CA_Free(m_data);
  m_data = nullptr;
  m_borrowed = 0;
  CA_Free(m_palette);
  m_palette = nullptr;
}

int CCA_Dib::Create(int width, int height, int format, uint8_t* buffer) {
  return Allocate(width, height, format, buffer, true);
}

int CCA_Dib::CreateForRows(int width, int height, int format) {
  if (!Allocate(width, height, format, nullptr, false)) return 0;
  // Bytes that hold pixels: 5 pixels at 24 bpp use 15 of the 16 pitch bytes, leaving one padding
  // byte to clear. The pixel bytes stay uninitialised until the caller writes them.
  const size_t used = (static_cast<size_t>(width) * m_bpp + 7) / 8;
  if (used < m_pitch)
    for (int y = 0; y < height; ++y) std::memset(GetScanline(y) + used, 0, m_pitch - used);
  return 1;
}

int CCA_Dib::Allocate(int width, int height, int format, uint8_t* buffer, bool zeroFill) {
  if (!CA_DibSizeFits(width, height, format)) return 0;
  const int bpp = CA_DibFormatBpp(format);
  const uint64_t pitch = CA_DibPitch(width, bpp);
  uint8_t* data = buffer;
  if (!data) {
    const size_t bytes = static_cast<size_t>(pitch * static_cast<uint64_t>(height));
    data = static_cast<uint8_t*>(CA_Alloc(bytes));
    if (!data) return 0;
    if (zeroFill) std::memset(data, 0, bytes);
  }
  // The old contents go only once nothing can fail any more, so a refused size or failed
  // allocation leaves the bitmap as it was.
  ReleasePixels();
  m_width = width;
  m_height = height;
  m_format = static_cast<uint32_t>(format);
  m_bpp = bpp;
  m_pitch = static_cast<uint32_t>(pitch);
  m_data = data;
  m_borrowed = buffer ? 1 : 0;
  return 1;
}

void CCA_Dib::TakeOver(CCA_Dib& other) {
  // Taking over itself would free the very pixels it is meant to keep.
  if (&other == this) return;
  ReleasePixels();
  delete m_compositor;
  m_width = other.m_width;
  m_height = other.m_height;
  m_pitch = other.m_pitch;
  m_bpp = other.m_bpp;
  m_format = other.m_format;
  m_data = other.m_data;
  m_borrowed = other.m_borrowed;
  m_palette = other.m_palette;
  m_compositor = other.m_compositor;
  // The moved compositor still points at the other bitmap. It is null if that bitmap was itself
  // emptied by an earlier TakeOver, and then a new one is made.
  if (m_compositor)
    m_compositor->SetDib(this);
  else
    m_compositor = new CCA_DibCompositor(this);
  // Clearing these keeps the other's destructor from freeing what now belongs here.
  other.m_data = nullptr;
  other.m_palette = nullptr;
  other.m_compositor = nullptr;
  other.m_borrowed = 0;
}

int CCA_Dib::GetPaletteSize() const { return m_bpp >= 1 && m_bpp <= 8 ? 1 << m_bpp : 0; }

void CCA_Dib::BuildPalette() {
  const int size = GetPaletteSize();
  if (m_palette || size == 0) return;
  uint32_t* table = static_cast<uint32_t*>(CA_Alloc(size * sizeof(uint32_t)));
  if (!table) return;
  // GetPaletteEntry gives the defaults only while m_palette is null, so the table is installed
  // after the loop.
  for (int i = 0; i < size; ++i) table[i] = GetPaletteEntry(i);
  m_palette = table;
}

uint32_t CCA_Dib::GetPaletteEntry(int index) const {
  const int size = GetPaletteSize();
  if (m_palette && index >= 0 && index < size) return m_palette[index];
  // Without a table, a 1-bit index becomes black or white and an 8-bit one a grey: index 128 gives
  // 0xFF808080. Clamping keeps the product within the three colour bytes.
  if (m_bpp == 1) index = index ? 255 : 0;
  if (index < 0) index = 0;
  if (index > 255) index = 255;
  return 0xFF000000u + static_cast<uint32_t>(index) * 0x010101u;
}

void CCA_Dib::SetPaletteEntry(int index, uint32_t argb) {
  // The table must exist before one entry can differ. If it cannot be allocated, the change is
  // dropped.
  BuildPalette();
  if (m_palette && index >= 0 && index < GetPaletteSize()) m_palette[index] = argb;
}

void CCA_Dib::SetPalette(const uint32_t* entries, int count) {
  const int size = GetPaletteSize();
  if (!entries || size == 0) return;
  BuildPalette();
  if (!m_palette) return;
  // Surplus entries are ignored, and a short list leaves the remaining entries as they were.
  if (count > size) count = size;
  for (int i = 0; i < count; ++i) m_palette[i] = entries[i];
}

uint32_t CCA_Dib::GetPixel(int x, int y) const {
  if (!m_data || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  const uint8_t* row = GetScanline(y);
  switch (m_format) {
    case CA_DIB_INDEX1:
      // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
      return GetPaletteEntry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case CA_DIB_INDEX8:
      return GetPaletteEntry(row[x]);
    case CA_DIB_RGB:
    case CA_DIB_RGB32: {
      const uint8_t* p = row + static_cast<size_t>(x) * (m_bpp / 8);
      // The fourth byte of a 32-bit RGB pixel is ignored and alpha reported as 255.
      return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case CA_DIB_ARGB: {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    default:
      return 0;
  }
}

void CCA_Dib::SetPixel(int x, int y, uint32_t argb) {
  if (!m_data || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  uint8_t* row = GetScanline(y);
  switch (m_format) {
    case CA_DIB_INDEX1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Any index other than 0 sets the bit, and index 0 clears it.
      if (m_compositor->FindPaletteIndex(argb))
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    case CA_DIB_INDEX8:
      row[x] = m_compositor->FindPaletteIndex(argb);
      break;
    case CA_DIB_RGB:
      CA_SplitColor(argb, row + x * 3, row + x * 3 + 1, row + x * 3 + 2);
      break;
    case CA_DIB_RGB32:
      argb |= 0xFF000000u;
      // Copying the word whole gives the B, G, R, A byte order on a little-endian machine.
      std::memcpy(row + static_cast<size_t>(x) * 4, &argb, 4);
      break;
    case CA_DIB_ARGB:
      std::memcpy(row + static_cast<size_t>(x) * 4, &argb, 4);
      break;
    default:
      break;
  }
}

// Builds the first row according to the format and copies it over the others, so the palette
// search runs once per call. The 1-bit and 8-bit formats fill the whole pitch, padding included.
void CCA_Dib::Clear(uint32_t argb) {
  if (!m_data) return;
  const uint8_t alpha = static_cast<uint8_t>(argb >> 24);
  uint8_t* first = m_data;
  switch (m_format) {
    case CA_DIB_MASK1:
      // One byte covers eight 1-bit pixels, and any alpha above 0 sets them all.
      std::memset(first, alpha ? 0xFF : 0, m_pitch);
      break;
    case CA_DIB_INDEX1:
      std::memset(first, m_compositor->FindPaletteIndex(argb) ? 0xFF : 0, m_pitch);
      break;
    case CA_DIB_MASK8:
      std::memset(first, alpha, m_pitch);
      break;
    case CA_DIB_INDEX8:
      std::memset(first, m_compositor->FindPaletteIndex(argb), m_pitch);
      break;
    case CA_DIB_RGB:
      for (int x = 0; x < m_width; ++x)
        CA_SplitColor(argb, first + x * 3, first + x * 3 + 1, first + x * 3 + 2);
      break;
    case CA_DIB_RGB32:
    case CA_DIB_ARGB: {
      const uint32_t word = m_format == CA_DIB_RGB32 ? argb | 0xFF000000u : argb;
      for (int x = 0; x < m_width; ++x) std::memcpy(first + static_cast<size_t>(x) * 4, &word, 4);
      break;
    }
    default:
      return;
  }
  for (int y = 1; y < m_height; ++y) std::memcpy(GetScanline(y), first, m_pitch);
}

CCA_Dib* CCA_Dib::Clone(const CCA_Rect* clip) const { return m_compositor->Clone(clip); }

CCA_Dib* CCA_Dib::CloneConvert(int format, const CCA_Rect* clip) const {
  return m_compositor->CloneConvert(format, clip);
}

CCA_Dib* CCA_Dib::StretchTo(int width, int height, const CCA_Rect* clip) const {
  return m_compositor->StretchTo(width, height, clip);
}

CCA_Dib* CCA_Dib::TransformTo(const CCA_Matrix& matrix, int* leftTop, const CCA_Rect* clip) const {
  return m_compositor->TransformTo(matrix, leftTop, clip);
}

CCA_Dib* CCA_Dib::FlipImage(int mirrorLeftRight, int mirrorTopBottom, const CCA_Rect* clip) const {
  return m_compositor->FlipImage(mirrorLeftRight, mirrorTopBottom, clip);
}

void CCA_Dib::FlipVertical() {
  if (!m_data || m_height < 2) return;
  // One spare row is enough for swapping, and if it cannot be had the image stays unflipped.
  uint8_t* temp = static_cast<uint8_t*>(CA_Alloc(m_pitch));
  if (!temp) return;
  // The indices meet in the middle, so the centre row of an odd height stays in place.
  for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(temp, GetScanline(top), m_pitch);
    std::memcpy(GetScanline(top), GetScanline(bottom), m_pitch);
    std::memcpy(GetScanline(bottom), temp, m_pitch);
  }
  CA_Free(temp);
}

void CCA_Dib::MultiplyAlpha(int a) {
  if (!m_data || m_bpp != 32) return;
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  for (int y = 0; y < m_height; ++y) {
    // Alpha is the last of a pixel's four bytes. With a = 128 a stored 200 becomes 25600 / 255 =
    // 100, rounded down.
    uint8_t* p = GetScanline(y) + 3;
    for (int x = 0; x < m_width; ++x, p += 4) *p = static_cast<uint8_t>(CA_Div255(uint32_t(a) * *p));
  }
}

void CCA_Dib::MultiplyAlphaByMask(const CCA_Dib* mask) { m_compositor->MultiplyAlphaByMask(mask); }

int CCA_Dib::CopyBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin) {
  return m_compositor->CopyBitmap(rect, source, sourceOrigin);
}

int CCA_Dib::FillByMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb, CCA_Point maskOrigin) {
  return m_compositor->FillByMask(rect, mask, argb, maskOrigin);
}

int CCA_Dib::CompositeBitmap(const CCA_Rect& rect, const CCA_Dib& source, CCA_Point sourceOrigin,
                             const CCA_ClipRgn* clip) {
  return m_compositor->CompositeBitmap(rect, source, sourceOrigin, clip);
}

int CCA_Dib::CompositeMask(const CCA_Rect& rect, const CCA_Dib& mask, uint32_t argb,
                           CCA_Point maskOrigin, const CCA_ClipRgn* clip) {
  return m_compositor->CompositeMask(rect, mask, argb, maskOrigin, clip);
}

int CCA_Dib::BlendRect(const CCA_Rect* rect, uint32_t argb) { return m_compositor->BlendRect(rect, argb); }
