// The platform's DIB: storage, pixel access and colour table.
#include <w32/imaging.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "codecs.h"

namespace w32 {

namespace {

// DIB headers count pixels per metre, so 96 dpi times this factor is 3779.53, which GetInfoHeader
// rounds to 3780.
constexpr double kInchesPerMetre = 1.0 / 0.0254;

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

}  // namespace

namespace imaging {
// Both sides are held to the int32 range first, so that width * bpp cannot overflow the 64-bit
// product.
bool FitsDib(int64_t width, int64_t height, int bpp) {
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max())
    return false;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits make 120 bits, hence 4 words or 16
  // bytes.
  int64_t stride = ((width * bpp + 31) / 32) * 4;
  // Dividing the limit by the height asks whether stride * height fits in an int32 without forming
  // that product.
  return stride <= std::numeric_limits<int32_t>::max() / height;
}

bool FitsDecodeLimit(int64_t width, int64_t height, int bpp) {
  // The environment is read once, on the first call, so later changes to the variable have no
  // effect. Unset, non-numeric, zero or negative text gives the default of 100000000 pixels.
  static const int64_t limit = [] {
    const char* text = std::getenv("W32_MAX_IMAGE_PIXELS");
    const long long value = text ? std::atoll(text) : 0;
    return value > 0 ? static_cast<int64_t>(value) : int64_t(100000000);
  }();
  return FitsDib(width, height, bpp) && width * height <= limit;
}
}  // namespace imaging

void Image::FreeBits::operator()(uint8_t* p) const { std::free(p); }

// A context that draws into these pixels ends with them.
void Image::ReleaseOwnDC() const {
  // Destroy, the destructor and move assignment all come through here, so having no context is an
  // ordinary case.
  if (!dc_) return;
  ::DeleteDC(dc_);
  dc_ = nullptr;
  dcCount_ = 0;
}

Image::Image() = default;
Image::~Image() { ReleaseOwnDC(); }

// Move assignment begins by looking at dc_, so the members must already hold their empty defaults
// when it is called.
Image::Image(Image&& other) noexcept { *this = std::move(other); }

// Pixels and palette change owner, but no device context does: this picture's own is deleted
// first, and the source's goes in other.Destroy(). That call must come last because it also resets
// the fields copied here. Moving a picture onto itself does nothing.
Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    ReleaseOwnDC();
    header_ = other.header_;
    palette_ = std::move(other.palette_);
    bits_ = std::move(other.bits_);
    stride_ = other.stride_;
    alpha_ = other.alpha_;
    dpiX_ = other.dpiX_;
    dpiY_ = other.dpiY_;
    other.Destroy();
  }
  return *this;
}

// A negative height asks for top-down rows and stays negative in the header. Destroy runs before
// the checks, so a failed Create leaves an empty picture, not the previous one. The pixels start
// as zero because calloc clears them.
BOOL Image::Create(int width, int height, int bpp, DWORD flags) {
  Destroy();
  // Widened before the sign change, since the negative of the smallest int does not fit in an int.
  int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (!SupportedDepth(bpp) || !imaging::FitsDib(width, rows, bpp)) return FALSE;
  size_t stride = static_cast<size_t>(DibStride(width, bpp));
  auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rows), stride));
  if (!bits) return FALSE;
  bits_.reset(bits);
  stride_ = stride;
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biWidth = width;
  header_.biHeight = height;
  header_.biPlanes = 1;
  header_.biBitCount = static_cast<WORD>(bpp);
  header_.biCompression = BI_RGB;
  header_.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(rows));
  // Indexed pictures start with an even ramp from black to white. At 4 bits the step is 255 / 15 =
  // 17, so entry 5 has level 85; at 1 bit the two entries are 0 and 255.
  if (bpp <= 8) {
    int entries = 1 << bpp;
    palette_.assign(static_cast<size_t>(entries), RGBQUAD{});
    for (int i = 0; i < entries; ++i) {
      BYTE level = static_cast<BYTE>(i * 255 / (entries - 1));
      palette_[static_cast<size_t>(i)] = RGBQUAD{level, level, level, 0};
    }
  }
  alpha_ = bpp == 32 && (flags & createAlphaChannel) != 0;
  dpiX_ = dpiY_ = kDefaultDpi;
  return TRUE;
}

void Image::Destroy() {
  ReleaseOwnDC();
  header_ = BITMAPINFOHEADER{};
  palette_.clear();
  bits_.reset();
  stride_ = 0;
  alpha_ = false;
  dpiX_ = dpiY_ = kDefaultDpi;
}

int Image::GetHeight() const {
  return header_.biHeight < 0 ? -static_cast<int>(header_.biHeight) : static_cast<int>(header_.biHeight);
}

// The sign makes one pitch step lead to the next row down the picture, whichever way the rows lie
// in memory.
int Image::GetPitch() const {
  return IsTopDown() ? static_cast<int>(stride_) : -static_cast<int>(stride_);
}

void* Image::GetBits() { return const_cast<void*>(static_cast<const Image*>(this)->GetBits()); }

const void* Image::GetBits() const {
  if (!bits_) return nullptr;
  // Bottom-up rows keep the top row last.
  if (IsTopDown()) return bits_.get();
  // With 3 bottom-up rows of 16 bytes the top row begins at offset 32, and the negative pitch
  // walks back from there.
  return bits_.get() + stride_ * static_cast<size_t>(GetHeight() - 1);
}

void* Image::GetPixelAddress(int x, int y) {
  return const_cast<void*>(static_cast<const Image*>(this)->GetPixelAddress(x, y));
}

// The coordinates are not checked here, so callers must keep them inside the picture. Below 8 bits
// the result is the byte that holds the pixel: x = 5 at 4 bits gives 20 / 8 = byte 2.
const void* Image::GetPixelAddress(int x, int y) const {
  if (!bits_) return nullptr;
  const uint8_t* row = static_cast<const uint8_t*>(GetBits()) + static_cast<ptrdiff_t>(y) * GetPitch();
  return row + static_cast<ptrdiff_t>(x) * GetBPP() / 8;
}

COLORREF Image::GetPixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return CLR_INVALID;
  const uint8_t* row = static_cast<const uint8_t*>(GetPixelAddress(0, y));
  if (IsIndexed()) {
    int bpp = GetBPP();
    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is in byte 1, shifted right by
    // 5; at 4 bits an even x takes the high half.
    int index = bpp == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1
                : bpp == 4 ? ((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4)
                           : row[x];
    // Create gives the palette 1 << bpp entries and SetColorTable does not resize it, so every
    // index a pixel can hold is in range.
    const RGBQUAD& c = palette_[static_cast<size_t>(index)];
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  const uint8_t* p = row + static_cast<size_t>(x) * (GetBPP() / 8);
  return RGB(p[2], p[1], p[0]);
}

// Points outside the picture are ignored. True-colour pixels take the colour as it is, and at 32
// bits the fourth byte is left alone; indexed pixels take the nearest palette entry.
void Image::SetPixel(int x, int y, COLORREF color) {
  if (!bits_ || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
  uint8_t* row = static_cast<uint8_t*>(GetPixelAddress(0, y));
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (!IsIndexed()) {
    uint8_t* p = row + static_cast<size_t>(x) * (GetBPP() / 8);
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    return;
  }
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (size_t i = 0; i < palette_.size(); ++i) {
    long dr = palette_[i].rgbRed - r, dg = palette_[i].rgbGreen - g, db = palette_[i].rgbBlue - b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win among equally near entries.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  // Below 8 bits a byte is shared by several pixels, so the neighbours' bits are masked and kept.
  // At 1 bit, x = 3 touches only mask 0x10.
  switch (GetBPP()) {
    case 1: {
      uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>(best ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      break;
    }
    case 4:
      row[x >> 1] = static_cast<uint8_t>((x & 1) ? ((row[x >> 1] & 0xF0) | best)
                                                 : ((row[x >> 1] & 0x0F) | (best << 4)));
      break;
    default:
      row[x] = static_cast<uint8_t>(best);
  }
}

int Image::GetMaxColorTableEntries() const { return IsIndexed() ? static_cast<int>(palette_.size()) : 0; }

void Image::GetColorTable(UINT firstColor, UINT count, RGBQUAD* colors) const {
  if (!colors) return;
  for (UINT i = 0; i < count && firstColor + i < palette_.size(); ++i) colors[i] = palette_[firstColor + i];
}

// Only the table changes. The pixels keep their indices, so they show the new colours at once;
// entries past the end of the palette are dropped.
void Image::SetColorTable(UINT firstColor, UINT count, const RGBQUAD* colors) {
  if (!colors) return;
  for (UINT i = 0; i < count && firstColor + i < palette_.size(); ++i) palette_[firstColor + i] = colors[i];
}

bool Image::HasGreyRampPalette() const {
  if (!IsIndexed()) return false;
  size_t entries = palette_.size();
  for (size_t i = 0; i < entries; ++i) {
    // This must stay the same formula as in Create. The JPEG encoder depends on it to pass 8-bit
    // indices straight through as grey levels.
    int level = static_cast<int>(i * 255 / (entries - 1));
    const RGBQUAD& c = palette_[i];
    if (c.rgbRed != level || c.rgbGreen != level || c.rgbBlue != level) return false;
  }
  return true;
}

// Each axis is judged alone, and a zero, negative, infinite or NaN value leaves its earlier
// setting in place.
void Image::SetResolution(float dpiX, float dpiY) {
  if (dpiX > 0 && std::isfinite(dpiX)) dpiX_ = dpiX;
  if (dpiY > 0 && std::isfinite(dpiY)) dpiY_ = dpiY;
}

// The stored header carries neither resolution nor palette size, so both are filled into a copy on
// request.
BITMAPINFOHEADER Image::GetInfoHeader() const {
  BITMAPINFOHEADER h = header_;
  h.biXPelsPerMeter = static_cast<LONG>(std::lround(dpiX_ * kInchesPerMetre));
  h.biYPelsPerMeter = static_cast<LONG>(std::lround(dpiY_ * kInchesPerMetre));
  if (IsIndexed()) h.biClrUsed = static_cast<DWORD>(palette_.size());
  return h;
}

}  // namespace w32
