// The font engine: face names to font files (fontconfig), font files to
// sized glyphs (FreeType). FreeType objects are not thread-safe, so every
// call into it runs under one lock.
#include "gdi/font_engine.h"

#include <w32/unicode.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace w32 {
namespace gdi {

namespace {

// Turns a FontRequest into a shared FontInstance and rasterises its glyphs on demand. Get() maps
// the face name to one of these four families, asks fontconfig for a file, opens it with FreeType
// and wraps it in a FreeTypeFont, which computes metrics at once and glyphs when asked. Files,
// faces and instances are cached for the process, and fonts of different sizes share one opened
// face. EngineLock() guards the caches and FreeType; it is not recursive, so code running under it
// must not call Get(), GlyphOf() or Advance().
constexpr const wchar_t* kSans = L"Liberation Sans";
constexpr const wchar_t* kSerif = L"Liberation Serif";
constexpr const wchar_t* kMono = L"Liberation Mono";
constexpr const wchar_t* kCjk = L"WenQuanYi Zen Hei";

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

bool Contains(const std::wstring& s, const wchar_t* part) {
  return s.find(part) != std::wstring::npos;
}

// Not deleted at exit, so a font used during static destruction can still lock it.
std::mutex& EngineLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// A failed start is remembered as null and not tried again; OpenFace() then returns null and Get()
// ends without a font.
FT_Library Library() {  // under EngineLock()
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

// bold and italic describe the matched file, not the request, so that Get() can tell which styles
// must be simulated. An empty path means that no file was found.
struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;    // the file is bold itself
  bool italic = false;  // the file is italic or oblique itself
};

// Under EngineLock().
FontFile FindFile(const std::wstring& family, bool bold, bool italic) {
  // A failed search is kept too, as an entry with an empty path, so fontconfig is asked once per
  // key.
  static std::map<std::tuple<std::wstring, bool, bool>, FontFile> cache;
  auto key = std::make_tuple(family, bold, italic);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FontFile file;
  static bool fcReady = FcInit() == FcTrue;
  if (fcReady) {
    std::string name = WideToUtf8(family);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch(), which works on a completed pattern. It
    // returns the closest installed font, which may differ from the request in family, weight or
    // slant.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
      FcChar8* path = nullptr;
      int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      // path points into match, so it is copied before match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      file.index = index;
      // Demibold and heavier count as bold. A bold request answered by a regular file leaves this
      // false, and Get() then asks for emboldening.
      file.bold = weight >= FC_WEIGHT_DEMIBOLD;
      file.italic = slant != FC_SLANT_ROMAN;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  cache[key] = file;
  return file;
}

// Under EngineLock(): opened faces, shared by every size.
FT_Face OpenFace(const FontFile& file) {
  // The index is part of the key because one collection file can hold several faces. Failures are
  // kept as null. Opened faces are not closed, so the raw pointers inside FreeTypeFont stay
  // usable.
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  if (file.path.empty() || !Library()) return nullptr;
  auto key = std::make_pair(file.path, file.index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0) face = nullptr;
  faces[key] = face;
  return face;
}

// Vertical metrics in font units: Windows' ascent and descent.
void WinAscentDescent(FT_Face face, double* ascent, double* descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Without the table, or with both values zero, the face's own metrics serve. FreeType's
  // descender is negative below the baseline, hence the sign change there.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
}

// The average character width as Windows reports it for TrueType fonts:
// the letter-frequency weighted mean of the lower-case letters and the
// space (the original definition of OS/2 xAvgCharWidth, which newer font
// files replace by a plain mean over all glyphs), in font units.
double WeightedAverageWidth(FT_Face face) {
  // Weights for a to z and then the space; they add up to 1000, the divisor at the end.
  static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                  56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2, 166};
  double sum = 0;
  for (int i = 0; i < 27; ++i) {
    FT_ULong ch = i < 26 ? static_cast<FT_ULong>('a' + i) : ' ';
    FT_UInt index = FT_Get_Char_Index(face, ch);
    FT_Fixed advance = 0;
    // One missing glyph gives 0 rather than a partial mean, and the constructor then takes
    // xAvgCharWidth or half an em.
    if (!index || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    sum += static_cast<double>(advance) * weights[i];
  }
  return sum / 1000.0;
}

// One face at one size. It borrows its FT_Face pointers and owns its glyph cache; the size is not
// kept in the face, because other instances use the same one.
class FreeTypeFont : public FontInstance {
 public:
  // Must run under EngineLock(), which Get() holds, since it reads FreeType tables.
  FreeTypeFont(const FontRequest& req, FT_Face primary, bool simulateBold, bool simulateItalic,
               FT_Face fallback, std::wstring family)
      : req_(req), primary_(primary), fallback_(fallback), boldSim_(simulateBold),
        italicSim_(simulateItalic) {
    double asc, desc;
    WinAscentDescent(primary_, &asc, &desc);
    const double units = primary_->units_per_EM ? primary_->units_per_EM : 2048;
    double em;
    // A negative height is the em itself; a positive one is ascent plus descent and is scaled back
    // to an em. With 2048 units, ascent 1854 and descent 434, height 16 gives 16 * 2048 / 2288 =
    // 14.3, so em 14; the metrics below then come to 13 + 3 = 16 with internal leading 2.
    if (req.height < 0)
      em = -req.height;
    else
      em = (req.height > 0 ? req.height : 16) * units / (asc + desc);
    em_ = std::max(1, static_cast<int>(std::lround(em)));
    // Pixels per font unit. The 1e-6 taken off below keeps floating-point noise on a whole number
    // from lifting the ascent by a pixel.
    const double scale = em_ / units;
    // Windows rounds the ascent up and the descent to the nearest pixel
    // (Arial at -20: 19 + 4 = 23).
    metrics_.ascent = static_cast<int>(std::ceil(asc * scale - 1e-6));
    metrics_.descent = static_cast<int>(std::lround(desc * scale));
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - em_);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(primary_, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(primary_, FT_SFNT_HHEA));
    if (hhea) {
      // The part of the hhea line spacing that ascent and descent do not cover, not below 0.
      // Spacing 2355 against 2288 leaves 67 units, which at em 20 of 2048 is 0.65, so 1 pixel.
      int gap = static_cast<int>(std::lround(
          std::max(0.0, (hhea->Ascender - hhea->Descender + hhea->Line_Gap) - (asc + desc)) *
          scale));
      metrics_.externalLeading = gap;
    }
    double avg = WeightedAverageWidth(primary_);
    if (avg <= 0) avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : units / 2;
    xScale_ = 1.0;
    // A requested width stretches glyphs horizontally: 10 asked against a natural average of 8
    // gives 1.25, and Render() then sets em 20 as 25 wide by 20 high.
    if (req.width > 0) xScale_ = req.width / std::max(1.0, avg * scale);
    metrics_.aveCharWidth = static_cast<int>(std::lround(avg * scale * xScale_));
    metrics_.maxCharWidth = static_cast<int>(
        std::lround((primary_->bbox.xMax - primary_->bbox.xMin) * scale * xScale_));
    metrics_.weight = req.weight > 0 ? req.weight : 400;
    metrics_.underlinePosition = std::max(1, static_cast<int>(std::lround(
                                                 -primary_->underline_position * scale)));
    metrics_.underlineThickness = std::max(1, static_cast<int>(std::lround(
                                                  primary_->underline_thickness * scale)));
    metrics_.strikeoutPosition =
        os2 && os2->yStrikeoutPosition > 0
            ? static_cast<int>(std::lround(os2->yStrikeoutPosition * scale))
            : metrics_.ascent / 3;
    metrics_.faceName = family;
  }

  const FontMetrics& metrics() const override { return metrics_; }

  int Advance(wchar_t ch) override { return GlyphOf(ch).advance; }

  // A glyph is rendered once and then left unchanged, and unordered_map does not move its elements
  // when it grows, so the reference can be read after the lock is released. A failed render is
  // cached as well and not retried.
  const Glyph& GlyphOf(wchar_t ch) override {
    std::lock_guard<std::mutex> lock(EngineLock());
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[ch];
    Render(ch, &g);
    return g;
  }

 private:
  // Under EngineLock().
  void Render(wchar_t ch, Glyph* g) {
    // A character found in neither face keeps index 0 in the primary face, the font's
    // missing-glyph shape.
    FT_Face face = primary_;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
    if (index == 0 && fallback_) {
      FT_UInt other = FT_Get_Char_Index(fallback_, static_cast<FT_ULong>(ch));
      if (other) {
        face = fallback_;
        index = other;
      }
    }
    int xem = std::max(1, static_cast<int>(std::lround(em_ * xScale_)));
    // Set before each load because the face is shared: it may still hold the size of another
    // instance.
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xem), static_cast<FT_UInt>(em_)) != 0)
      return;
    FT_Int32 flags = FT_LOAD_DEFAULT | (req_.monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(face, index, flags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // The fallback is opened as a regular upright file, so its bold and italic have to be
    // simulated even when the primary file has them.
    if (boldSim_ || (face != primary_ && req_.weight >= 600)) FT_GlyphSlot_Embolden(slot);
    if (italicSim_ || (face != primary_ && req_.italic)) FT_GlyphSlot_Oblique(slot);
    // Rounds 26.6 fixed point to whole pixels: 736 (11.5) gives 768 >> 6 = 12. It is stored before
    // rendering, so a glyph whose bitmap fails still moves the pen.
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, req_.monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return;
    const FT_Bitmap& bm = slot->bitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->rows = static_cast<int>(bm.rows);
    g->coverage.assign(static_cast<size_t>(g->width) * g->rows, 0);
    for (int y = 0; y < g->rows; ++y) {
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g->width; ++x) {
        uint8_t v;
        // One-bit rows hold eight pixels per byte, leftmost in the high bit: x = 10 reads byte 1
        // with mask 0x20. They are widened to 0 or 255, so users of Glyph see one format.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          v = (row[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
        else
          v = row[x];
        g->coverage[static_cast<size_t>(y) * g->width + x] = v;
      }
    }
  }

  FontRequest req_;
  FT_Face primary_;
  FT_Face fallback_;
  bool boldSim_;
  bool italicSim_;
  int em_ = 16;
  double xScale_ = 1.0;
  FontMetrics metrics_;
  std::unordered_map<wchar_t, Glyph> glyphs_;
};

bool HasCjk(const std::wstring& s) {
  for (wchar_t c : s)
    if (c >= 0x2E80) return true;
  return false;
}

}  // namespace

// An empty name gives Sans, and a name with a character from 0x2E80 up gives the CJK family before
// the table is tried.
std::wstring MappedFamily(const std::wstring& face) {
  std::wstring f = Lower(face);
  if (f.empty()) return kSans;
  if (HasCjk(face)) return kCjk;
  static const std::pair<const wchar_t*, const wchar_t*> table[] = {
      {L"simsun", kCjk},          {L"nsimsun", kCjk},        {L"simhei", kCjk},
      {L"kaiti", kCjk},           {L"fangsong", kCjk},       {L"microsoft yahei", kCjk},
      {L"mingliu", kCjk},         {L"pmingliu", kCjk},       {L"wenquanyi", kCjk},
      {L"courier", kMono},        {L"consolas", kMono},      {L"lucida console", kMono},
      {L"fixedsys", kMono},       {L"liberation mono", kMono}, {L"times", kSerif},
      {L"georgia", kSerif},       {L"liberation serif", kSerif}, {L"serif", kSerif},
      {L"mono", kMono},
  };
  // The first matching entry wins, so order matters. "Courier New" is lowered and matches
  // "courier", giving Mono.
  for (auto& e : table)
    if (f.rfind(e.first, 0) == 0 || Contains(f, e.first)) return e.second;
  return kSans;  // Arial, MS Shell Dlg, Tahoma, Segoe UI and every other Latin family
}

std::shared_ptr<FontInstance> FontInstance::Get(const FontRequest& req) {
  using Key = std::tuple<LONG, LONG, LONG, bool, bool, std::wstring>;
  // Weak pointers let a font die with its last user; the expired entry is replaced on the next
  // request.
  static std::map<Key, std::weak_ptr<FontInstance>>* cache =
      new std::map<Key, std::weak_ptr<FontInstance>>();
  std::wstring family = MappedFamily(req.face);
  const bool bold = req.weight >= 600;
  // Underline and strikeout are left out, as they do not change glyphs or metrics: requests
  // differing only there share one instance.
  Key key{req.height, req.width, req.weight, req.italic, req.monochrome, family};
  std::lock_guard<std::mutex> lock(EngineLock());
  auto it = cache->find(key);
  if (it != cache->end())
    if (auto live = it->second.lock()) return live;
  FontFile file = FindFile(family, bold, req.italic);
  FT_Face primary = OpenFace(file);
  // Falls back to Sans. The result is still stored under the key of the family first asked for, so
  // the next such request finds it.
  if (!primary) {
    file = FindFile(kSans, bold, req.italic);
    primary = OpenFace(file);
    family = kSans;
  }
  if (!primary) return nullptr;
  FT_Face fallback = family == kCjk ? nullptr : OpenFace(FindFile(kCjk, false, false));
  auto font = std::make_shared<FreeTypeFont>(req, primary, bold && !file.bold,
                                             req.italic && !file.italic, fallback, family);
  (*cache)[key] = font;
  return font;
}

}  // namespace gdi
}  // namespace w32
