// Objects: SelectObject, DeleteObject, GetStockObject, GetCurrentObject,
// GetObjectA/W, GetObjectType, pens, brushes and rectangular regions.
#include "gdi/bitmap_info.h"
#include "gdi/device_context.h"

#include <w32/error.h>
#include <w32/text.h>
#include <w32/user.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace w32 {
namespace gdi {

namespace {

// Creates pens, brushes and rectangular regions, selects and deletes objects, and reports what a
// handle stands for. Creation checks its arguments, fills an object and passes it to
// InsertObject(), which returns the handle. Other calls resolve their handle to a shared pointer
// first and work on that, so a handle deleted meanwhile by another thread does not pull the object
// away. The A and W forms of GetObject share one body and differ only for fonts.
HPEN NewPen(int style, int width, COLORREF color) {
  // Drops the type and cap bits: PS_GEOMETRIC | PS_DASH becomes PS_DASH. Styles above
  // PS_INSIDEFRAME are refused.
  int s = style & static_cast<int>(PS_STYLE_MASK);
  if (s > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<PenObject>();
  pen->style = s;
  // Widths of zero or less become one pixel.
  pen->width = width < 1 ? 1 : width;
  // Keeps the three colour bytes and clears the top one: 0x02112233 becomes 0x112233. NewBrush()
  // does the same.
  pen->color = color & 0x00FFFFFF;
  return static_cast<HPEN>(InsertObject(pen));
}

HBRUSH NewBrush(int style, COLORREF color) {
  if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto brush = std::make_shared<BrushObject>();
  // Hatched brushes paint their line colour as a solid fill here.
  brush->style = style == BS_NULL ? BS_NULL : BS_SOLID;
  brush->color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(InsertObject(brush));
}

// A null out asks for the size needed. Otherwise at most size bytes are copied and their number
// returned, so a short buffer gets the start of the structure, and a size of zero or less gives 0.
template <class Out>
int CopyOut(const Out& value, int size, LPVOID out) {
  if (!out) return sizeof(Out);
  int n = std::min(size, static_cast<int>(sizeof(Out)));
  if (n <= 0) return 0;
  memcpy(out, &value, static_cast<size_t>(n));
  return n;
}

int GetObjectCommon(HGDIOBJ handle, int size, LPVOID out, bool ansi) {
  auto obj = LookupObject(handle);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (obj->kind()) {
    case ObjectKind::Pen: {
      auto pen = std::static_pointer_cast<PenObject>(obj);
      LOGPEN lp{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color};
      return CopyOut(lp, size, out);
    }
    case ObjectKind::Brush: {
      auto brush = std::static_pointer_cast<BrushObject>(obj);
      LOGBRUSH lb{static_cast<UINT>(brush->style), brush->color, 0};
      return CopyOut(lb, size, out);
    }
    case ObjectKind::Font: {
      auto font = std::static_pointer_cast<FontObject>(obj);
      if (!ansi) return CopyOut(font->logfont, size, out);
      LOGFONTA lfa;
      // LOGFONTA and LOGFONTW agree in layout up to the face name, so that part is copied as bytes
      // and the name alone is converted.
      memcpy(&lfa, &font->logfont, offsetof(LOGFONTA, lfFaceName));
      std::string face = WideToMultiByte(
          std::wstring(font->logfont.lfFaceName, wcsnlen(font->logfont.lfFaceName, LF_FACESIZE)));
      memset(lfa.lfFaceName, 0, sizeof(lfa.lfFaceName));
      // The converted name is cut to 31 bytes; the zeroed array supplies the terminator.
      memcpy(lfa.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
      return CopyOut(lfa, size, out);
    }
    case ObjectKind::Bitmap: {
      auto bmp = std::static_pointer_cast<BitmapObject>(obj);
      DIBSECTION ds = DescribeBitmap(*bmp);
      // A DIB section fills a DIBSECTION only if the buffer can hold all of it, and a null out
      // returns that larger size. With a smaller buffer it answers like a plain bitmap, with the
      // BITMAP part.
      if (bmp->dibSection && (!out || size >= static_cast<int>(sizeof(DIBSECTION))))
        return CopyOut(ds, size, out);
      return CopyOut(ds.dsBm, size, out);
    }
    // Regions and device contexts have no structure to report and count as bad handles.
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

}  // namespace

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  auto obj = LookupObject(object);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A region becomes the clip region, and the value returned is the code from SelectClipRgn(), not
  // a handle to select back later.
  if (obj->kind() == ObjectKind::Region)
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
  // The previous object's handle is returned so that the caller can restore it with another
  // SelectObject().
  auto old = SelectInto(*dc, obj);
  if (!old) {
    if (obj->kind() == ObjectKind::Bitmap) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return old->handle;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto obj = LookupObject(object);
  // Device contexts share the handle table but cannot be deleted here.
  if (!obj || obj->kind() == ObjectKind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object succeeds and does nothing, so callers need not tell the two apart.
  if (obj->stock) return TRUE;
  // An object still selected keeps drawing for its contexts until they let
  // it go; its handle ends now.
  RemoveObject(object);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  auto obj = StockObject(index);
  return obj ? obj->handle : nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  // Held while the state's pointer is tested and its handle read.
  std::lock_guard<std::mutex> lock(GdiLock());
  switch (type) {
    case OBJ_PEN: return dc->state.pen ? dc->state.pen->handle : nullptr;
    case OBJ_BRUSH: return dc->state.brush ? dc->state.brush->handle : nullptr;
    case OBJ_FONT: return dc->state.font ? dc->state.font->handle : nullptr;
    case OBJ_BITMAP: return dc->state.bitmap ? dc->state.bitmap->handle : nullptr;
    default: return nullptr;
  }
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  return GetObjectCommon(object, size, out, false);
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  return GetObjectCommon(object, size, out, true);
}

DWORD GetObjectType(HGDIOBJ object) {
  auto obj = LookupObject(object);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A context has one kind in the table; its target decides between OBJ_MEMDC and OBJ_DC. Other
  // kinds already carry the OBJ_ value.
  if (obj->kind() == ObjectKind::Dc) {
    auto dc = std::static_pointer_cast<DeviceContext>(obj);
    return dc->target == DeviceContext::Target::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return static_cast<DWORD>(obj->kind());
}

HPEN CreatePen(int style, int width, COLORREF color) { return NewPen(style, width, color); }

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The width is the x of lopnWidth; y is not used.
  return NewPen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) { return NewBrush(BS_SOLID, color); }

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewBrush(static_cast<int>(brush->lbStyle), brush->lbColor);
}

HBRUSH GetSysColorBrush(int index) {
  // Index 15 becomes argument 16, which BrushFromArgument() turns back into sysBrushes[15]. These
  // brushes are stock, so a DeleteObject() on one leaves it in place.
  auto b = BrushFromArgument(reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)));
  return b ? static_cast<HBRUSH>(b->handle) : nullptr;
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  return UseDcState<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) {
    // Stores the new colour and returns the old one, so the caller can put it back.
    return std::exchange(s.dcBrushColor, color & 0x00FFFFFF);
  });
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  return UseDcState<COLORREF>(hdc, CLR_INVALID, [&](DcState& s) {
    return std::exchange(s.dcPenColor, color & 0x00FFFFFF);
  });
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto rgn = std::make_shared<RegionObject>();
  // Sorts the corners so that left <= right and top <= bottom: (10, 20, 0, 5) is stored as {0, 5,
  // 10, 20}.
  rgn->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                   std::max(top, bottom)};
  return static_cast<HRGN>(InsertObject(rgn));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  auto rgn = LookupObjectAs<RegionObject>(region);
  if (!rgn || !rect) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  *rect = rgn->rect;
  // Corners are sorted on creation, so emptiness here means equal edges: {5, 5, 5, 9} has no width
  // and gives NULLREGION. The box is written in that case too.
  bool empty = rgn->rect.right <= rgn->rect.left || rgn->rect.bottom <= rgn->rect.top;
  return empty ? NULLREGION : SIMPLEREGION;
}

}  // extern "C"
