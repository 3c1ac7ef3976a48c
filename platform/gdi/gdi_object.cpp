// The GDI object table and the stock objects.
#include "gdi/gdi_object.h"

#include "core/slot_table.h"

#include <w32/error.h>
#include <w32/user.h>

#include <vector>

namespace w32 {
namespace gdi {

namespace {

using Table = SlotTable<GdiObject, HGDIOBJ>;

// Issues and resolves the handles of GDI objects and builds the stock objects on first use.
// InsertObject(), LookupObject() and RemoveObject() work on one table under GdiLock(), while Stock
// fills the same table from its constructor. The lock is not recursive, so code already holding it
// uses InsertLocked(), TheTable() and TheStock() directly. Lookups hand out shared pointers, so an
// object outlives its handle for as long as someone holds it.
Table& TheTable() {  // under GdiLock()
  static Table* table = new Table();  // lives to process exit
  return *table;
}

HGDIOBJ InsertLocked(std::shared_ptr<GdiObject> object) {
  return TheTable().Insert(std::move(object));
}

// The stock flag makes DeleteObject() report success and leave the object in the table;
// MakeBrush() and MakeFont() set it too.
std::shared_ptr<PenObject> MakePen(int style, COLORREF color) {
  auto p = std::make_shared<PenObject>();
  p->style = style;
  p->color = color;
  p->stock = true;
  return p;
}

std::shared_ptr<BrushObject> MakeBrush(int style, COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->style = style;
  b->color = color;
  b->stock = true;
  return b;
}

std::shared_ptr<FontObject> MakeFont(const wchar_t* face, LONG height, LONG weight) {
  auto f = std::make_shared<FontObject>();
  f->logfont.lfHeight = height;
  f->logfont.lfWeight = weight;
  f->logfont.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters into a zeroed LOGFONTW, so the name stays
  // terminated.
  wcsncpy(f->logfont.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return f;
}

// Keeps its own references beside those in the table. The constructor runs under GdiLock() and
// must insert with InsertLocked(): InsertObject() would lock again and re-enter TheStock() during
// its initialisation.
struct Stock {
  std::vector<std::shared_ptr<GdiObject>> objects;
  std::shared_ptr<BitmapObject> defaultBitmap;
  std::vector<std::shared_ptr<BrushObject>> sysBrushes;

  Stock() {
    // Sized so that DC_PEN is the last valid index. Indices not filled below stay null; the insert
    // loop skips them and StockObject() returns null for them.
    objects.resize(DC_PEN + 1);
    objects[WHITE_BRUSH] = MakeBrush(BS_SOLID, 0xFFFFFF);
    objects[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, 0xC0C0C0);
    objects[GRAY_BRUSH] = MakeBrush(BS_SOLID, 0x808080);
    objects[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, 0x404040);
    objects[BLACK_BRUSH] = MakeBrush(BS_SOLID, 0);
    objects[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
    objects[WHITE_PEN] = MakePen(PS_SOLID, 0xFFFFFF);
    objects[BLACK_PEN] = MakePen(PS_SOLID, 0);
    objects[NULL_PEN] = MakePen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = MakeFont(L"Courier New", 12, FW_NORMAL);
    objects[ANSI_FIXED_FONT] = MakeFont(L"Courier New", 12, FW_NORMAL);
    objects[ANSI_VAR_FONT] = MakeFont(L"MS Sans Serif", 13, FW_NORMAL);
    objects[SYSTEM_FONT] = MakeFont(L"System", 16, FW_BOLD);
    objects[DEVICE_DEFAULT_FONT] = MakeFont(L"System", 16, FW_BOLD);
    objects[SYSTEM_FIXED_FONT] = MakeFont(L"Fixedsys", 15, FW_NORMAL);
    objects[DEFAULT_GUI_FONT] = MakeFont(L"MS Shell Dlg", -11, FW_NORMAL);
    auto dcBrush = MakeBrush(BS_SOLID, 0xFFFFFF);
    dcBrush->dcBrush = true;
    objects[DC_BRUSH] = dcBrush;
    auto dcPen = MakePen(PS_SOLID, 0);
    dcPen->dcPen = true;
    objects[DC_PEN] = dcPen;

    defaultBitmap = std::make_shared<BitmapObject>();
    auto image = std::make_shared<Image>();
    image->Create(1, -1, 1);
    // Bit 0 shows black and bit 1 white.
    RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    image->SetColorTable(0, 2, mono);
    defaultBitmap->surface = std::make_shared<ImageSurface>(image);
    defaultBitmap->stock = true;

    // This bound must agree with BrushFromArgument(): with COLOR_BTNHIGHLIGHT as 20, i runs from 0
    // to 30 and makes 31 brushes, for the arguments 1 to 31. The colours are read once, here.
    for (int i = 0; i <= COLOR_BTNHIGHLIGHT + 10; ++i)
      sysBrushes.push_back(MakeBrush(BS_SOLID, GetSysColor(i)));

    for (auto& o : objects)
      if (o) InsertLocked(o);
    InsertLocked(defaultBitmap);
    for (auto& b : sysBrushes) InsertLocked(b);
  }
};

Stock& TheStock() {  // under GdiLock()
  static Stock* stock = new Stock();  // lives to process exit
  return *stock;
}

}  // namespace

std::mutex& GdiLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
  std::lock_guard<std::mutex> lock(GdiLock());
  // Makes the stock objects take their slots before any other object.
  TheStock();
  HGDIOBJ h = InsertLocked(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

// The pointer is copied under the lock, so the object stays alive for the caller even if another
// thread removes the handle straight afterwards. An unknown handle gives null without setting an
// error.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
  std::lock_guard<std::mutex> lock(GdiLock());
  TheStock();
  std::shared_ptr<GdiObject>* slot = TheTable().Find(handle);
  return slot ? *slot : nullptr;
}

// Moving the pointer out empties the slot and passes the table's reference to the caller, so the
// object is not destroyed under GdiLock().
std::shared_ptr<GdiObject> RemoveObject(HGDIOBJ handle) {
  std::lock_guard<std::mutex> lock(GdiLock());
  std::shared_ptr<GdiObject>* slot = TheTable().Find(handle);
  if (!slot) return nullptr;
  return std::move(*slot);
}

std::shared_ptr<GdiObject> StockObject(int index) {
  std::lock_guard<std::mutex> lock(GdiLock());
  Stock& stock = TheStock();
  if (index < 0 || static_cast<size_t>(index) >= stock.objects.size()) return nullptr;
  return stock.objects[static_cast<size_t>(index)];
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
  std::lock_guard<std::mutex> lock(GdiLock());
  return TheStock().defaultBitmap;
}

// Small values are colour index plus one: 16 means sysBrushes[15]. Zero and larger values are
// looked up as handles, and a handle of another kind gives null.
std::shared_ptr<BrushObject> BrushFromArgument(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v > 0 && v <= static_cast<uintptr_t>(COLOR_BTNHIGHLIGHT + 11)) {
    std::lock_guard<std::mutex> lock(GdiLock());
    return TheStock().sysBrushes[v - 1];
  }
  return LookupObjectAs<BrushObject>(brush);
}

// Runs once per object, even with several threads, so later changes to logfont have no effect and
// a null result stays null. instance_ is a strong reference, which keeps the entry in the weak
// cache of FontInstance::Get() alive.
std::shared_ptr<FontInstance> FontObject::Instance() {
  std::call_once(once_, [this] {
    FontRequest req;
    req.height = logfont.lfHeight;
    req.width = logfont.lfWidth < 0 ? -logfont.lfWidth : logfont.lfWidth;
    req.weight = logfont.lfWeight ? logfont.lfWeight : FW_NORMAL;
    req.italic = logfont.lfItalic != 0;
    req.underline = logfont.lfUnderline != 0;
    req.strikeOut = logfont.lfStrikeOut != 0;
    req.monochrome = logfont.lfQuality == NONANTIALIASED_QUALITY;
    // The length is bounded because a name that fills the array may have no terminator.
    req.face.assign(logfont.lfFaceName, wcsnlen(logfont.lfFaceName, LF_FACESIZE));
    instance_ = FontInstance::Get(req);
  });
  return instance_;
}

// The view borrows the image's bits and colour table, so it must not outlive them. A null image
// gives a default view.
PixelView ViewOf(Image& image) {
  PixelView v;
  if (image.IsNull()) return v;
  v.top = static_cast<uint8_t*>(image.GetBits());
  v.pitch = image.GetPitch();
  v.width = image.GetWidth();
  v.height = image.GetHeight();
  v.bpp = image.GetBPP();
  if (image.IsIndexed()) {
    // Relies on PaletteEntry having the same layout as the colour table's entries.
    v.palette = reinterpret_cast<const PaletteEntry*>(image.ColorTable().data());
    v.paletteSize = static_cast<int>(image.ColorTable().size());
  }
  v.alpha = image.HasAlphaChannel();
  return v;
}

}  // namespace gdi
}  // namespace w32
