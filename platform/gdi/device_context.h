// Device contexts: what they draw into and the drawing state that
// SaveDC keeps.
#pragma once

#include "gdi/gdi_object.h"
#include "gdi/resample.h"

#include <w32/gdi.h>

#include <memory>
#include <vector>

namespace w32 {
namespace gdi {

struct DcState {
  std::shared_ptr<PenObject> pen;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<FontObject> font;
  std::shared_ptr<BitmapObject> bitmap;  // memory contexts only
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0x00FFFFFF;
  COLORREF textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  int polyFillMode = ALTERNATE;
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT position{0, 0};  // logical
  POINT brushOrg{0, 0};
  bool hasClip = false;
  RECT clip{};  // device coordinates
  COLORREF dcBrushColor = 0x00FFFFFF;
  COLORREF dcPenColor = 0;
};

class DeviceContext : public GdiObject {
 public:
  enum class Target { Memory, Window, Screen };

  ObjectKind kind() const override { return ObjectKind::Dc; }

  Target target = Target::Memory;
  HWND hwnd = nullptr;              // window contexts
  std::shared_ptr<Surface> surface;  // window and screen contexts
  bool hasPaintClip = false;        // BeginPaint: only the invalid area
  RECT paintClip{};
  bool ownDc = false;               // a CS_OWNDC window's lasting context
  mutable bool touched = false;     // its pixels were reached (window contexts)
  DcState state;
  std::vector<DcState> saved;

  // The pixels drawn into now.
  PixelView View() const;
  // Where drawing may land, in device coordinates: the surface, the paint
  // area and the clip rectangle.
  RECT DeviceClip(const PixelView& view) const;

  POINT ToDevice(int x, int y) const {
    return POINT{x - state.windowOrg.x + state.viewportOrg.x,
                 y - state.windowOrg.y + state.viewportOrg.y};
  }
  POINT ToLogical(int x, int y) const {
    return POINT{x + state.windowOrg.x - state.viewportOrg.x,
                 y + state.windowOrg.y - state.viewportOrg.y};
  }
  StretchMode stretch() const { return static_cast<StretchMode>(state.stretchMode); }

  COLORREF PenColor() const;
  COLORREF BrushColor() const;
  // The colour `brush` paints with in this context: the DC brush's is the
  // context's own.
  COLORREF ColorOf(const BrushObject& brush) const {
    return brush.dcBrush ? state.dcBrushColor : brush.color;
  }
  // Whether the selected brush paints (not BS_NULL).
  bool BrushPaints() const;
};

// Looks up a device context; null with ERROR_INVALID_HANDLE set.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);

// use(state) on the drawing state of `hdc`, giving what it gives; `failure`
// when there is no such context.
template <class T, class Use>
T UseDcState(HDC hdc, T failure, Use use) {
  auto dc = LookupDc(hdc);
  if (!dc) return failure;
  return use(dc->state);
}

// The calls on one point of the drawing state (origins, current position).
// Replace gives the old point through `old` when asked, then sets `value`;
// Read gives the point, FALSE when there is no place for it.
BOOL ReplaceStatePoint(HDC hdc, POINT DcState::*point, POINT value, LPPOINT old);
BOOL ReadStatePoint(HDC hdc, POINT DcState::*point, LPPOINT out);

// A new context of `target` kind with the default objects selected.
std::shared_ptr<DeviceContext> NewDeviceContext(DeviceContext::Target target);
HDC InsertDc(const std::shared_ptr<DeviceContext>& dc);

// Frees a context's selections and removes its handle.
void DestroyDc(const std::shared_ptr<DeviceContext>& dc);

// Selects `object` into `dc`, keeping the selection counts; returns the
// previous object of its kind (null on failure).
std::shared_ptr<GdiObject> SelectInto(DeviceContext& dc, const std::shared_ptr<GdiObject>& object);

}  // namespace gdi
}  // namespace w32
