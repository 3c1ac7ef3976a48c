// Pictures with a device context for drawing tests.
#pragma once

#include <w32/gdi.h>
#include <w32/imaging.h>
#include <w32/user.h>

#include <string>

namespace gditest {

// A picture of `bpp` bits filled with `fill`, with its device context.
class Canvas {
 public:
  Canvas(int width, int height, int bpp = 24, COLORREF fill = 0xFFFFFF) {
    image_.Create(width, height, bpp);
    for (int y = 0; y < image_.GetHeight(); ++y)
      for (int x = 0; x < width; ++x) image_.SetPixel(x, y, fill);
    dc_ = image_.GetDC();
  }
  ~Canvas() {
    if (dc_) image_.ReleaseDC();
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  w32::Image& image() { return image_; }
  COLORREF At(int x, int y) const { return image_.GetPixel(x, y); }
  // The pixels of a row as a string of one letter per pixel: '#' for
  // `ink`, '.' for anything else.
  std::string Row(int y, COLORREF ink) const {
    std::string s;
    for (int x = 0; x < image_.GetWidth(); ++x) s += image_.GetPixel(x, y) == ink ? '#' : '.';
    return s;
  }
  int Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < image_.GetHeight(); ++y)
      for (int x = 0; x < image_.GetWidth(); ++x) n += image_.GetPixel(x, y) == color;
    return n;
  }

 private:
  w32::Image image_;
  HDC dc_ = nullptr;
};

// Selects an object for a scope and deletes it afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), obj_(obj), old_(SelectObject(dc, obj)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(obj_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ obj_;
  HGDIOBJ old_;
};

}  // namespace gditest
