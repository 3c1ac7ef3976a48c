// GDI objects and the table that issues their handles.
//
// Pens, brushes, fonts, bitmaps, regions and device contexts share one
// numbering, apart from windows and kernel objects: a slot index in the low
// word and a reuse count in the high word. Stock objects are never deleted.
#pragma once

#include "gdi/font_engine.h"
#include "gdi/surface.h"

#include <w32/gdi.h>

#include <memory>
#include <mutex>

namespace w32 {
namespace gdi {

enum class ObjectKind { Pen = OBJ_PEN, Brush = OBJ_BRUSH, Dc = OBJ_DC, Font = OBJ_FONT,
                        Bitmap = OBJ_BITMAP, Region = OBJ_REGION };

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  virtual ObjectKind kind() const = 0;
  HGDIOBJ handle = nullptr;
  bool stock = false;
  int selections = 0;  // device contexts that have it selected, under GdiLock()
};

class PenObject : public GdiObject {
 public:
  ObjectKind kind() const override { return ObjectKind::Pen; }
  int style = PS_SOLID;  // PS_ style without the type bits
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;    // DC_PEN: the DC's pen colour
};

class BrushObject : public GdiObject {
 public:
  ObjectKind kind() const override { return ObjectKind::Brush; }
  int style = BS_SOLID;
  COLORREF color = 0;
  bool dcBrush = false;  // DC_BRUSH: the DC's brush colour
};

class FontObject : public GdiObject {
 public:
  ObjectKind kind() const override { return ObjectKind::Font; }
  LOGFONTW logfont{};
  // The rasteriser's font, made on first use.
  std::shared_ptr<FontInstance> Instance();

 private:
  std::once_flag once_;
  std::shared_ptr<FontInstance> instance_;
};

class BitmapObject : public GdiObject {
 public:
  ObjectKind kind() const override { return ObjectKind::Bitmap; }
  std::shared_ptr<ImageSurface> surface;
  bool dibSection = false;   // made by CreateDIBSection: its bits are the caller's
  bool ownedByDc = false;    // a picture's own context (Image::GetDC) goes with it
  HDC selectedInto = nullptr;  // under GdiLock()
};

class RegionObject : public GdiObject {
 public:
  ObjectKind kind() const override { return ObjectKind::Region; }
  RECT rect{};
};

std::mutex& GdiLock();

// Takes GdiLock().
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
std::shared_ptr<GdiObject> RemoveObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> LookupObjectAs(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(LookupObject(handle));
}

// The stock objects of GetStockObject, and the 1x1 monochrome bitmap that a
// new memory device context holds.
std::shared_ptr<GdiObject> StockObject(int index);
std::shared_ptr<BitmapObject> DefaultBitmap();

// A brush for FillRect's argument: a brush handle, or a system colour
// index plus one.
std::shared_ptr<BrushObject> BrushFromArgument(HBRUSH brush);

}  // namespace gdi
}  // namespace w32
