// The drawing side of the platform's picture class: Image::GetDC and the
// transfers ATL::CImage offers.
#include "gdi/device_context.h"

#include <w32/imaging.h>

namespace w32 {

// Lends a picture out as a memory device context and builds the picture's transfers on that. The
// first GetDC() wraps the picture in a bitmap, selects it into a new context and keeps the handle;
// further calls raise a count, and the ReleaseDC() that brings it to zero ends the context. The
// transfers borrow the context through WithSourceDC(), and the short overloads fill in the whole
// picture as source.
HDC Image::GetDC() const {
  if (IsNull()) return nullptr;
  if (!dc_) {
    auto bitmap = std::make_shared<gdi::BitmapObject>();
    // The surface is built on this very picture, so drawing into the context is meant for its
    // pixels; the cast is needed because GetDC() is const.
    bitmap->surface = std::make_shared<gdi::ImageSurface>(const_cast<Image*>(this));
    bitmap->dibSection = true;
    bitmap->ownedByDc = true;
    if (!gdi::InsertObject(bitmap)) return nullptr;
    auto dc = gdi::NewDeviceContext(gdi::DeviceContext::Target::Memory);
    HDC handle = gdi::InsertDc(dc);
    if (!handle) {
      // Without this the bitmap's handle would stay in the table with no context to own it.
      gdi::RemoveObject(bitmap->handle);
      return nullptr;
    }
    gdi::SelectInto(*dc, bitmap);
    dc_ = handle;
  }
  // Counted only on success, so a null result needs no ReleaseDC().
  ++dcCount_;
  return dc_;
}

// Surplus calls are ignored, as the count does not go below zero.
void Image::ReleaseDC() const {
  if (dcCount_ > 0 && --dcCount_ == 0) ReleaseOwnDC();
}

namespace {

// Runs a transfer with the picture's context as source.
template <class Fn>
BOOL WithSourceDC(const Image& image, Fn fn) {
  // Because contexts are counted, this also works while the caller holds one: the count goes from
  // 1 to 2 and back, and the caller's context survives.
  HDC src = image.GetDC();
  if (!src) return FALSE;
  BOOL ok = fn(src);
  image.ReleaseDC();
  return ok;
}

}  // namespace

BOOL Image::BitBlt(HDC dest, int xDest, int yDest, DWORD rop) const {
  return BitBlt(dest, xDest, yDest, GetWidth(), GetHeight(), 0, 0, rop);
}

BOOL Image::BitBlt(HDC dest, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                   DWORD rop) const {
  return WithSourceDC(*this, [&](HDC src) {
    // The leading :: is needed, since the plain name would find the member function.
    return ::BitBlt(dest, xDest, yDest, width, height, src, xSrc, ySrc, rop);
  });
}

BOOL Image::StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight,
                       DWORD rop) const {
  return StretchBlt(dest, xDest, yDest, destWidth, destHeight, 0, 0, GetWidth(), GetHeight(), rop);
}

BOOL Image::StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                       int ySrc, int srcWidth, int srcHeight, DWORD rop) const {
  return WithSourceDC(*this, [&](HDC src) {
    return ::StretchBlt(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                        srcHeight, rop);
  });
}

BOOL Image::AlphaBlend(HDC dest, int xDest, int yDest, BYTE srcAlpha, BYTE blendOp) const {
  return AlphaBlend(dest, xDest, yDest, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(),
                    srcAlpha, blendOp);
}

BOOL Image::AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                       int ySrc, int srcWidth, int srcHeight, BYTE srcAlpha, BYTE blendOp) const {
  // Per-pixel alpha is requested only for pictures that have it; for others srcAlpha alone sets
  // the strength.
  BLENDFUNCTION blend{blendOp, 0, srcAlpha,
                      static_cast<BYTE>(HasAlphaChannel() ? AC_SRC_ALPHA : 0)};
  return WithSourceDC(*this, [&](HDC src) {
    return ::AlphaBlend(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                        srcHeight, blend);
  });
}

BOOL Image::Draw(HDC dest, int xDest, int yDest, int destWidth, int destHeight) const {
  if (HasAlphaChannel())
    return AlphaBlend(dest, xDest, yDest, destWidth, destHeight, 0, 0, GetWidth(), GetHeight());
  return StretchBlt(dest, xDest, yDest, destWidth, destHeight, SRCCOPY);
}

BOOL Image::Draw(HDC dest, int xDest, int yDest) const {
  return Draw(dest, xDest, yDest, GetWidth(), GetHeight());
}

}  // namespace w32
