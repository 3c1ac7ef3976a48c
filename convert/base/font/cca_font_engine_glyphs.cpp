// Glyph outlines and glyph bitmaps of the FreeType engine, with synthetic
// bold and oblique for faces that lack the style.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <cstring>
#include <memory>

#include "base/cca_dib.h"
#include "base/cca_path.h"
#include "base/font/cca_font_engine.h"

namespace {

// The em at 64 pixels per em in 26.6 units.
constexpr float kEmUnits = 4096.0f;

// Emboldening by the GDI weight (a weight under 400 thins) and slanting,
// each only when the face lacks the style.
void ApplyStyle(FT_Face face, int weight, bool italic) {
  FT_GlyphSlot slot = face->glyph;
  // Embedded bitmaps have no outline to change and stay as they are.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  // Weight 0 means no change; put through the formula it would count as 400 below regular and thin
  // the glyph.
  if (weight != 0 && !(face->style_flags & FT_STYLE_FLAG_BOLD)) {
    const long em = face->size ? face->size->metrics.y_ppem * 64L : 4096L;
    const long e = em / 72;
    // At 64 pixels per em, em is 4096 and e is 56. Weight 700 gives 56 x 0.6 x 3 = 100.8, cut to
    // 100 across and 50 upwards; 400 gives 0 and 300 gives -33.
    const FT_Pos s = static_cast<FT_Pos>(e * 0.6 * (static_cast<double>(weight) - 400.0) / 100.0);
    FT_Outline_EmboldenXY(&slot->outline, s, s / 2);
  }
  if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) FT_GlyphSlot_Oblique(slot);
}

// Outline walk into a path: em units, y downwards, conics as cubics.
struct OutlineWalk {
  CCA_Path* path;
  float lastX = 0;
  float lastY = 0;

  // Keeps the current point in path units, because FreeType does not pass a curve's start point to
  // the callbacks.
  void To(float x, float y) {
    lastX = x;
    lastY = y;
  }
  static float X(const FT_Vector* v) { return static_cast<float>(v->x) / kEmUnits; }
  // The em becomes 1.0 and y changes sign: 3072 units above the baseline gives -0.75.
  static float Y(const FT_Vector* v) { return -static_cast<float>(v->y) / kEmUnits; }

  static int Move(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    // FreeType does not report the end of a contour, so each new one closes the one before;
    // GetGlyphPath closes the last. For the first contour this runs on a still empty path.
    w->path->ClosePath();
    w->path->MoveTo(X(to), Y(to));
    w->To(X(to), Y(to));
    // Zero lets the walk go on; any other value would abort FT_Outline_Decompose.
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->path->LineTo(X(to), Y(to));
    w->To(X(to), Y(to));
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    const float cx = X(control), cy = Y(control), x = X(to), y = Y(to);
    // Each cubic control point lies two thirds of the way from an end point to the conic's control
    // point. With x from 0 by 0.3 to 0.9, they are 0.2 and 0.5.
    w->path->CubicTo((2 * cx + w->lastX) / 3, (2 * cy + w->lastY) / 3, (2 * cx + x) / 3, (2 * cy + y) / 3, x, y);
    w->To(x, y);
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->path->CubicTo(X(c1), Y(c1), X(c2), Y(c2), X(to), Y(to));
    w->To(X(to), Y(to));
    return 0;
  }
};

// A matrix entry in 16.16 at 64 pixels per em (x 65536 / 64), rounded half
// away from zero; false for values FreeType's fixed-point cannot hold.
bool ToFixed(float value, FT_Fixed* out) {
  // The face is already sized to 64 pixels, so an entry of 64 becomes 65536, which is 1.0 in
  // 16.16, and 12 becomes 12288, or 0.1875.
  const double scaled = static_cast<double>(value) * 1024.0;
  // The range is checked before rounding, since a long may have 32 bits. On failure out is left
  // untouched.
  if (!std::isfinite(scaled) || std::fabs(scaled) > 2147483647.0) return false;
  *out = static_cast<FT_Fixed>(std::lround(scaled));
  return true;
}

}  // namespace

CCA_Path* CCA_FontEngine::GetGlyphPath(CA_FontFace face, uint32_t glyph, int weight, bool italic) {
  if (!face) return nullptr;
  // A transform stays set on a face across loads, so any earlier one is cleared before the outline
  // is read.
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  // Tricky fonts build their glyph shapes with their hinting programs and come out distorted
  // without them; other fonts are loaded unhinted to keep their true shape.
  if (!(FT_IS_SFNT(face) && FT_IS_TRICKY(face))) flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(face, glyph, flags) != 0) return nullptr;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  ApplyStyle(face, weight, italic);

  std::unique_ptr<CCA_Path> path(new CCA_Path());
  OutlineWalk walk{path.get()};
  // Zeroed shift and delta make FreeType pass the coordinates unchanged, as X and Y expect.
  FT_Outline_Funcs funcs = {};
  funcs.move_to = OutlineWalk::Move;
  funcs.line_to = OutlineWalk::Line;
  funcs.conic_to = OutlineWalk::Conic;
  funcs.cubic_to = OutlineWalk::Cubic;
  // On failure the unique_ptr deletes the half-built path.
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) return nullptr;
  path->ClosePath();
  return path.release();
}

CCA_Dib* CCA_FontEngine::RenderGlyph(CA_FontFace face, uint32_t glyph, float a, float b, float c, float d, int mode,
                                     int weight, bool italic, CCA_Point* origin) {
  if (!face || (mode != 0 && mode != 1)) return nullptr;
  FT_Matrix matrix;
  // Negating the two off-diagonal entries turns a matrix for y downwards into one for FreeType's y
  // upwards. These returns come before the transform is set, so there is nothing to undo.
  if (!ToFixed(a, &matrix.xx) || !ToFixed(-c, &matrix.xy) || !ToFixed(-b, &matrix.yx) || !ToFixed(d, &matrix.yy))
    return nullptr;
  FT_Set_Transform(face, &matrix, nullptr);
  CCA_Dib* result = nullptr;
  FT_GlyphSlot slot = face->glyph;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
    ApplyStyle(face, weight, italic);
    // A blank glyph such as a space has no pixels and gives null, just as a failure does; origin
    // is then left unset.
    if (FT_Render_Glyph(slot, mode == 0 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0 &&
        slot->bitmap.width > 0 && slot->bitmap.rows > 0 && slot->bitmap.buffer) {
      const FT_Bitmap& bitmap = slot->bitmap;
      // The format is read from the bitmap, not from mode, because FreeType leaves an embedded
      // bitmap in its own format. Formats other than these two give null.
      const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
      const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
      std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
      if ((mono || grey) &&
          dib->Create(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), mono ? 1 : 3)) {
        // Copies just the bytes that hold pixels, as pitch may include padding: 10 pixels take 2
        // bytes in mono and 10 in grey.
        const int rowBytes = mono ? static_cast<int>((bitmap.width + 7) / 8) : static_cast<int>(bitmap.width);
        const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
          // A negative pitch means the bottom row is stored first: with 5 rows and pitch -4, row 0
          // is read from byte 16.
          const unsigned char* src = bitmap.pitch < 0
                                         ? bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * pitch
                                         : bitmap.buffer + static_cast<size_t>(row) * pitch;
          std::memcpy(dib->GetScanline(static_cast<int>(row)), src, static_cast<size_t>(rowBytes));
        }
        // Left is counted from the pen position, and top upwards from the baseline to the first
        // row.
        if (origin) *origin = CCA_Point(slot->bitmap_left, slot->bitmap_top);
        result = dib.release();
      }
    }
  }
  // Reached after failed loads and renders too, so the matrix does not leak into later loads on
  // this face.
  FT_Set_Transform(face, nullptr, nullptr);
  return result;
}
