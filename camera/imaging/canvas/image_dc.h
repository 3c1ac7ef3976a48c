// A picture's device context for the length of a scope.
#pragma once

#include <w32/imaging.h>

namespace mvcam {

class ImageDC {
 public:
  explicit ImageDC(const w32::Image& image) : image_(image), dc_(image.GetDC()) {}
  ~ImageDC() {
    if (dc_) image_.ReleaseDC();
  }
  ImageDC(const ImageDC&) = delete;
  ImageDC& operator=(const ImageDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  const w32::Image& image_;
  HDC dc_;
};

// A GDI object selected into a context for a scope, deleted afterwards
// unless it is a stock object.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object, bool owned = true)
      : dc_(dc), object_(object), owned_(owned), old_(SelectObject(dc, object)) {}
  ~ScopedSelect() {
    SelectObject(dc_, old_);
    if (owned_) DeleteObject(object_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  bool owned_;
  HGDIOBJ old_;
};

}  // namespace mvcam
