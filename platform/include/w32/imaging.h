// Pictures of the platform layer: the one device-independent bitmap class,
// with the loader and saver that stand in for GDI+ and ATL::CImage.
//
// A picture is a DIB: width, height, 1/4/8/24/32 bits per pixel, a colour
// table for the indexed depths and DWORD-padded rows stored bottom-up (the
// DIB default) or top-down. Whatever the storage order, GetBits() is the top
// row and GetPitch() the signed step to the next row down, so code that
// walks rows with the pitch reads them top first.
//
// Loading keeps the file's own depth (GIF is always 8-bit, as GDI+ loads it).
// One-bit pictures are loaded with the darker colour at index 0 and the
// lighter at index 1, so their raw bits read as DeviceGray: 0 black, 1 white.
#pragma once

#include <w32/dib.h>
#include <w32/gdi.h>
#include <w32/hresult.h>
#include <w32/types.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace w32 {

enum class ImageFormat { Unknown, Bmp, Jpeg, Png, Tiff, Gif };

// "image/jpeg", "image/bmp", "image/png", "image/tiff", "image/gif"
// (case-insensitive); Unknown for anything else or null.
W32API ImageFormat ImageFormatFromMimeType(const wchar_t* mimeType);
W32API const wchar_t* MimeTypeOfImageFormat(ImageFormat format);
// By the path's extension (bmp dib, jpg jpeg jpe jfif, png, tif tiff, gif).
W32API ImageFormat ImageFormatFromPath(std::wstring_view path);
// By the first bytes of a file.
W32API ImageFormat ImageFormatOfData(const void* data, size_t size);

class W32API Image {
 public:
  // Create() flag: the fourth byte of a 32-bit pixel is alpha.
  static constexpr DWORD createAlphaChannel = 0x01;
  // Quality of JPEG files where the caller leaves it to the encoder.
  static constexpr int kDefaultJpegQuality = 75;
  // Resolution of new pictures and of files that carry none.
  static constexpr float kDefaultDpi = 96.0f;

  Image();
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // A new picture, all pixels 0. A positive height stores rows bottom-up, a
  // negative one top-down. Indexed depths get a grey ramp (black and white
  // for 1 bit). Depths 1, 4, 8, 24 and 32; anything else fails. A 32-bit
  // picture carries alpha only with createAlphaChannel; without it the
  // fourth byte is unused and the savers drop it.
  BOOL Create(int width, int height, int bpp, DWORD flags = 0);
  void Destroy();
  bool IsNull() const { return !bits_; }

  // Loads the first picture of a BMP, JPEG, PNG, TIFF or GIF file, chosen by
  // its content. S_OK, E_INVALIDARG (null path), the Windows error of a file
  // that cannot be read, E_OUTOFMEMORY, or E_FAIL for data that is no
  // picture of these kinds. A failed load leaves the picture null.
  HRESULT Load(const wchar_t* path);
  HRESULT Load(const char* path);  // UTF-8
  HRESULT LoadFromMemory(const void* data, size_t size);

  // Saves in the format of the path's extension (E_FAIL when none matches).
  HRESULT Save(const wchar_t* path) const;
  HRESULT Save(const wchar_t* path, ImageFormat format,
               int jpegQuality = kDefaultJpegQuality) const;
  // By MIME type, as GDI+ picks its encoder.
  HRESULT Save(const wchar_t* path, const wchar_t* mimeType,
               int jpegQuality = kDefaultJpegQuality) const;
  HRESULT Save(const char* path, ImageFormat format, int jpegQuality = kDefaultJpegQuality) const;
  HRESULT SaveToMemory(std::vector<uint8_t>* out, ImageFormat format,
                       int jpegQuality = kDefaultJpegQuality) const;

  int GetWidth() const { return static_cast<int>(header_.biWidth); }
  int GetHeight() const;
  int GetBPP() const { return header_.biBitCount; }
  // Signed step from one row to the next row down.
  int GetPitch() const;
  // The top row.
  void* GetBits();
  const void* GetBits() const;
  void* GetPixelAddress(int x, int y);
  const void* GetPixelAddress(int x, int y) const;
  bool IsTopDown() const { return header_.biHeight < 0; }
  bool HasAlphaChannel() const { return alpha_; }

  // Colour of a pixel (through the colour table for indexed depths);
  // CLR_INVALID outside the picture.
  COLORREF GetPixel(int x, int y) const;
  // Indexed depths take the nearest colour of the table.
  void SetPixel(int x, int y, COLORREF color);

  bool IsIndexed() const { return header_.biBitCount <= 8 && bits_; }
  int GetMaxColorTableEntries() const;
  void GetColorTable(UINT firstColor, UINT count, RGBQUAD* colors) const;
  void SetColorTable(UINT firstColor, UINT count, const RGBQUAD* colors);
  const std::vector<RGBQUAD>& ColorTable() const { return palette_; }
  // True for an indexed picture whose entry i is the grey level
  // i * 255 / (entries - 1), so an index is its own brightness.
  bool HasGreyRampPalette() const;

  // Dots per inch.
  float GetHorizontalResolution() const { return dpiX_; }
  float GetVerticalResolution() const { return dpiY_; }
  void SetResolution(float dpiX, float dpiY);

  // The header of the DIB as stored (biHeight gives the storage order,
  // biXPelsPerMeter/biYPelsPerMeter the resolution).
  BITMAPINFOHEADER GetInfoHeader() const;
  // Bytes of one stored row (the absolute pitch).
  size_t GetStride() const { return stride_; }

  // ---- Drawing, as ATL::CImage (in platform/gdi). GetDC gives a memory
  // device context with this picture selected, so GDI draws into its
  // pixels; calls nest and the context lives until as many ReleaseDC
  // calls (or until the picture is destroyed, moved from or recreated).
  HDC GetDC() const;
  void ReleaseDC() const;
  // Transfers from this picture to `dest`. The source rectangle defaults
  // to the whole picture.
  BOOL BitBlt(HDC dest, int xDest, int yDest, DWORD rop = SRCCOPY) const;
  BOOL BitBlt(HDC dest, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
              DWORD rop = SRCCOPY) const;
  BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight,
                  DWORD rop = SRCCOPY) const;
  BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, DWORD rop = SRCCOPY) const;
  // Blends with constant alpha `srcAlpha`, and per pixel when the picture
  // has an alpha channel.
  BOOL AlphaBlend(HDC dest, int xDest, int yDest, BYTE srcAlpha = 0xFF,
                  BYTE blendOp = AC_SRC_OVER) const;
  BOOL AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, BYTE srcAlpha = 0xFF,
                  BYTE blendOp = AC_SRC_OVER) const;
  // The whole picture into a rectangle: blended with its alpha channel, or
  // stretched with SRCCOPY.
  BOOL Draw(HDC dest, int xDest, int yDest, int destWidth, int destHeight) const;
  BOOL Draw(HDC dest, int xDest, int yDest) const;

 private:
  void ReleaseOwnDC() const;

  BITMAPINFOHEADER header_{};
  std::vector<RGBQUAD> palette_;
  // calloc'd: large pictures get their zero pages lazily.
  struct FreeBits {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], FreeBits> bits_;
  size_t stride_ = 0;
  bool alpha_ = false;
  float dpiX_ = kDefaultDpi;
  float dpiY_ = kDefaultDpi;
  mutable HDC dc_ = nullptr;
  mutable int dcCount_ = 0;
};

}  // namespace w32
