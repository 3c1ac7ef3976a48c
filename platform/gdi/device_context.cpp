// Device contexts: CreateCompatibleDC, DeleteDC, SaveDC, RestoreDC,
// GetDeviceCaps, and what every drawing function asks of a context.
#include "gdi/device_context.h"

#include "user/presenter_notice.h"

#include <w32/error.h>
#include <w32/user.h>

#include <algorithm>

namespace w32 {
namespace gdi {

// Creates, saves, restores and destroys device contexts, and tells drawing code which pixels, clip
// and colours apply. A context starts in NewDeviceContext, gets its handle from InsertDc and ends
// in DestroyDc. Each current or saved state adds one to the selection count of every object it
// holds, and all count changes happen under GdiLock(). A non-stock bitmap also records the memory
// context it is selected into. Reaching a window context's pixels through View sets `touched`,
// which lets DestroyDc report damage to a presenter.
PixelView DeviceContext::View() const {
  if (target == Target::Memory) {
    if (!state.bitmap || !state.bitmap->surface) return PixelView{};
    return state.bitmap->surface->View();
  }
  if (target == Target::Window) touched = true;
  return surface ? surface->View() : PixelView{};
}

// Starts from the whole view and narrows it by each clip that is set. If nothing is left, right
// and bottom are pulled up to left and top: a 100-wide view with a clip starting at 150 gives 150
// to 150, so widths are never negative.
RECT DeviceContext::DeviceClip(const PixelView& view) const {
  RECT r{0, 0, view.width, view.height};
  auto clipTo = [&](const RECT& c) {
    r.left = std::max(r.left, c.left);
    r.top = std::max(r.top, c.top);
    r.right = std::min(r.right, c.right);
    r.bottom = std::min(r.bottom, c.bottom);
  };
  if (hasPaintClip) clipTo(paintClip);
  if (state.hasClip) clipTo(state.clip);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A DC pen takes its colour from this context's state, so one shared pen object can draw
// differently in each context. No pen counts as black.
COLORREF DeviceContext::PenColor() const {
  if (!state.pen) return 0;
  return (state.pen->dcPen ? state.dcPenColor : state.pen->color) & 0x00FFFFFF;
}

COLORREF DeviceContext::BrushColor() const {
  if (!state.brush) return 0xFFFFFF;
  return ColorOf(*state.brush) & 0x00FFFFFF;
}

bool DeviceContext::BrushPaints() const { return state.brush && state.brush->style != BS_NULL; }

std::shared_ptr<DeviceContext> LookupDc(HDC hdc) {
  auto dc = LookupObjectAs<DeviceContext>(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

namespace {

// Null is accepted because window and screen contexts hold no bitmap.
void Count(const std::shared_ptr<GdiObject>& o, int delta) {
  if (o) o->selections += delta;
}

// Each copy of a state counts on its own: a pen in the current state and in two saved ones has
// three selections from this context.
void CountState(const DcState& s, int delta) {  // under GdiLock()
  Count(s.pen, delta);
  Count(s.brush, delta);
  Count(s.font, delta);
  Count(s.bitmap, delta);
}

}  // namespace

std::shared_ptr<DeviceContext> NewDeviceContext(DeviceContext::Target target) {
  auto dc = std::make_shared<DeviceContext>();
  dc->target = target;
  dc->state.pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
  dc->state.brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
  dc->state.font = std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT));
  // Other targets draw into `surface`, so their bitmap stays null.
  if (target == DeviceContext::Target::Memory) dc->state.bitmap = DefaultBitmap();
  std::lock_guard<std::mutex> lock(GdiLock());
  CountState(dc->state, +1);
  return dc;
}

HDC InsertDc(const std::shared_ptr<DeviceContext>& dc) {
  return static_cast<HDC>(InsertObject(dc));
}

// Undoes what selection and SaveDC counted, then removes the handle. The caller's shared pointer
// keeps the context alive, so its fields can still be read for the damage notice afterwards.
void DestroyDc(const std::shared_ptr<DeviceContext>& dc) {
  std::shared_ptr<BitmapObject> owned;
  {
    std::lock_guard<std::mutex> lock(GdiLock());
    CountState(dc->state, -1);
    for (auto& s : dc->saved) CountState(s, -1);
    // Clears the mark only if it names this context, which leaves the bitmap free to be selected
    // elsewhere.
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == static_cast<HDC>(dc->handle))
      dc->state.bitmap->selectedInto = nullptr;
    // Holds a reference so the bitmap can be removed after the lock is released.
    if (dc->state.bitmap && dc->state.bitmap->ownedByDc) owned = dc->state.bitmap;
  }
  if (owned) RemoveObject(owned->handle);
  RemoveObject(dc->handle);
  // A window's context that drew is done: a presenter may show the result.
  if (dc->target == DeviceContext::Target::Window && dc->touched && dc->hwnd &&
      user::PresenterActive()) {
    RECT area{0, 0, 0, 0};
    GetClientRect(dc->hwnd, &area);
    auto clip = [&area](const RECT& c) {
      area.left = std::max(area.left, c.left);
      area.top = std::max(area.top, c.top);
      area.right = std::min(area.right, c.right);
      area.bottom = std::min(area.bottom, c.bottom);
    };
    // The damage is cut to where drawing could land, in the same way as DeviceClip, so a presenter
    // is not told of areas the clips kept out.
    if (dc->hasPaintClip) clip(dc->paintClip);
    if (dc->state.hasClip) clip(dc->state.clip);
    user::NoticeClientDamage(dc->hwnd, area);
  }
}

// `object` must not be null. The failure returns come before any state or count is changed, so a
// refused selection leaves the context as it was.
std::shared_ptr<GdiObject> SelectInto(DeviceContext& dc, const std::shared_ptr<GdiObject>& object) {
  std::lock_guard<std::mutex> lock(GdiLock());
  std::shared_ptr<GdiObject> old;
  switch (object->kind()) {
    case ObjectKind::Pen:
      old = dc.state.pen;
      dc.state.pen = std::static_pointer_cast<PenObject>(object);
      break;
    case ObjectKind::Brush:
      old = dc.state.brush;
      dc.state.brush = std::static_pointer_cast<BrushObject>(object);
      break;
    case ObjectKind::Font:
      old = dc.state.font;
      dc.state.font = std::static_pointer_cast<FontObject>(object);
      break;
    case ObjectKind::Bitmap: {
      if (dc.target != DeviceContext::Target::Memory) return nullptr;
      auto bmp = std::static_pointer_cast<BitmapObject>(object);
      // A bitmap lives in one memory context at a time.
      if (bmp->selectedInto && bmp->selectedInto != static_cast<HDC>(dc.handle) && !bmp->stock) return nullptr;
      old = dc.state.bitmap;
      // The old bitmap is released before the new one is marked. When the same bitmap is selected
      // again, the opposite order would wipe the mark just set.
      if (dc.state.bitmap && dc.state.bitmap->selectedInto == static_cast<HDC>(dc.handle))
        dc.state.bitmap->selectedInto = nullptr;
      dc.state.bitmap = bmp;
      // Stock bitmaps carry no mark, which is why several contexts can hold one at once.
      if (!bmp->stock) bmp->selectedInto = static_cast<HDC>(dc.handle);
      break;
    }
    default:
      return nullptr;
  }
  // Reselecting the current object nets to zero: one down, one up.
  Count(old, -1);
  Count(object, +1);
  return old;
}

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

HDC CreateCompatibleDC(HDC hdc) {
  // `hdc` is only checked for validity; nothing of its state or format passes to the new context.
  if (hdc && !LookupDc(hdc)) return nullptr;
  return InsertDc(NewDeviceContext(DeviceContext::Target::Memory));
}

BOOL DeleteDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  DestroyDc(dc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::mutex> lock(GdiLock());
  dc->saved.push_back(dc->state);
  // The pushed copy holds the same objects, so they are counted again. The returned depth is the
  // level that RestoreDC accepts for this state.
  CountState(dc->state, +1);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> lock(GdiLock());
  int count = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest: with three saved states, -1 gives 3 and -3 gives
  // 1. Zero falls below the range check and fails.
  int target = level < 0 ? count + level + 1 : level;
  if (target < 1 || target > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the state being replaced loses its counts here. The restored one was counted by SaveDC,
  // and that count passes to it as it becomes current.
  CountState(dc->state, -1);
  if (dc->state.bitmap && dc->state.bitmap->selectedInto == static_cast<HDC>(dc->handle))
    dc->state.bitmap->selectedInto = nullptr;
  // The states saved after the one restored are dropped with it.
  for (int i = count - 1; i >= target; --i) CountState(dc->saved[static_cast<size_t>(i)], -1);
  dc->state = dc->saved[static_cast<size_t>(target - 1)];
  // The restored entry leaves the stack as well: restoring level 2 of 3 keeps one saved state.
  dc->saved.resize(static_cast<size_t>(target - 1));
  // The mark was cleared with the outgoing state and must be set again, or another context could
  // take this bitmap.
  if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = static_cast<HDC>(dc->handle);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  int bpp = 32;
  if (dc->target == DeviceContext::Target::Memory) {
    PixelView v = dc->View();
    // A memory context without pixels reports one bit per pixel.
    bpp = v.bpp ? v.bpp : 1;
  }
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return 508;  // 1920 pixels at 96 per inch, in millimetres
    // 1080 pixels at 96 per inch are 285.75 millimetres, rounded up.
    case VERTSIZE: return 286;
    case HORZRES:
    case DESKTOPHORZRES: return 1920;
    case VERTRES:
    case DESKTOPVERTRES: return 1080;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    // At 8 bits this gives 256; deeper formats report -1.
    case NUMCOLORS: return bpp <= 8 ? (1 << bpp) : -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    case COLORRES: return 24;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

}  // extern "C"
