// A dense text page (A4 at 150 dpi, 10-point Liberation Sans, about 6000
// glyphs) drawn into one 32-bit bitmap: each glyph outline filled and
// stroked through CCA_Device::DrawPath, and the same outlines through
// AGG's bare rasteriser and solid scanline renderer into the same buffer.
// Each iteration runs both; the counters give both times and the ratio
// ours / bare (aim: within 1.3).
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_graph_state.h"

namespace {

constexpr int kWidth = 1240, kHeight = 1754;   // A4 at 150 dpi
// 10 / 72 * 150 = 20.83 pixels to the em; with integers 10 / 72 would come to 0.
constexpr float kSize = 10.0f / 72 * 150;      // 10 points in pixels
// About 0.42 pixel at kSize; read by the CCA_Device side alone.
constexpr float kStrokeEm = 0.02f;             // a thin outline around each glyph
constexpr uint32_t kFill = 0xFF202020, kStroke = 0xFF000080;

// Takes fontconfig's closest match, so where the named font is not installed this gives the path
// of another one.
std::string FontFile() {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  // path points into match, hence the copy into file before match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// A glyph outline in em units (y down) as both sides take it.
struct Glyph {
  // path and storage hold the same segments in the same order. Each callback below appends to
  // both, or the two sides would no longer draw the same shape.
  CCA_Path path;
  agg::path_storage storage;
  float advance = 0;
};

struct Decompose {
  Glyph* glyph;
  double scale;
  // Current point in unscaled font units. FreeType passes only the control and end points of a
  // curve, and ConicTo needs its start as well.
  FT_Vector last;
};

float X(const FT_Vector* v, double s) { return float(v->x * s); }
float Y(const FT_Vector* v, double s) { return float(-v->y * s); }

// FreeType reports no end of contour, so a new contour closes the one before it, and TextPage
// closes the last. The 0 returned by every callback lets the decomposition go on.
int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  d->glyph->path.ClosePath();
  d->glyph->path.MoveTo(X(to, d->scale), Y(to, d->scale));
  d->glyph->storage.close_polygon();
  d->glyph->storage.move_to(X(to, d->scale), Y(to, d->scale));
  d->last = *to;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  d->glyph->path.LineTo(X(to, d->scale), Y(to, d->scale));
  d->glyph->storage.line_to(X(to, d->scale), Y(to, d->scale));
  d->last = *to;
  return 0;
}

// Each cubic control point lies two thirds of the way from an end point to c: with last.x = 0,
// c->x = 300 and to->x = 600 they fall at 200 and 400 before scaling.
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  const double s = d->scale;
  // As a cubic, the way font outlines reach the device.
  const float c1x = float((d->last.x + 2.0 * c->x) / 3 * s), c1y = float(-(d->last.y + 2.0 * c->y) / 3 * s);
  const float c2x = float((to->x + 2.0 * c->x) / 3 * s), c2y = float(-(to->y + 2.0 * c->y) / 3 * s);
  d->glyph->path.CubicTo(c1x, c1y, c2x, c2y, X(to, s), Y(to, s));
  d->glyph->storage.curve4(c1x, c1y, c2x, c2y, X(to, s), Y(to, s));
  d->last = *to;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  const double s = d->scale;
  d->glyph->path.CubicTo(X(c1, s), Y(c1, s), X(c2, s), Y(c2, s), X(to, s), Y(to, s));
  d->glyph->storage.curve4(X(c1, s), Y(c1, s), X(c2, s), Y(c2, s), X(to, s), Y(to, s));
  d->last = *to;
  return 0;
}

struct Page {
  std::vector<Glyph> glyphs;                 // by character - 32
  std::vector<std::pair<int, CCA_Matrix>> placed;  // glyph and its matrix
};

const Page& TextPage() {
  static Page* page = [] {
    Page* p = new Page();
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, FontFile().c_str(), 0, &face)) {
      std::fprintf(stderr, "no Liberation Sans\n");
      std::exit(1);
    }
    const double em = 1.0 / face->units_per_EM;
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    // One slot for each code from 32 to 126, all made before the loop because d keeps a pointer
    // into the vector.
    p->glyphs.resize(95);
    for (int ch = 32; ch < 127; ++ch) {
      Glyph& g = p->glyphs[ch - 32];
      // Unscaled loading needs no pixel size and leaves outline and advance in font units, which
      // em converts. A character that fails to load keeps an empty path and advance 0.
      if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) continue;
      Decompose d{&g, em, {0, 0}};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
      g.path.ClosePath();
      g.storage.close_polygon();
      g.advance = float(face->glyph->advance.x * em);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const char* text =
        "The quick brown fox jumps over the lazy dog while 1234567890 counters record "
        "every page (scanned, signed and sealed) for the archive; ";
    const float lineHeight = kSize * 1.15f, margin = 90;
    size_t k = 0;
    // y is the baseline: from 110.8 in steps of 23.96 up to 1664, which makes 65 lines.
    for (float y = margin + kSize; y < kHeight - margin; y += lineHeight) {
      for (float x = margin; x < kWidth - margin - kSize;) {
        // k runs on from line to line. The modulus must not exceed the length of text, and text
        // must stay within codes 32 to 126, as ch - 32 indexes glyphs.
        const int ch = text[k++ % 130];
        const Glyph& g = p->glyphs[ch - 32];
        // A space has no points, so it is not placed but still moves x.
        if (g.path.GetPointCount() > 0) p->placed.emplace_back(ch - 32, CCA_Matrix(kSize, 0, 0, kSize, x, y));
        x += g.advance * kSize;
      }
    }
    return p;
  }();
  return *page;
}

void BM_TextPage(benchmark::State& state) {
  const Page& page = TextPage();
  CCA_Dib dib;
  dib.Create(kWidth, kHeight, CA_DIB_RGB32);
  CCA_Device device;
  device.Attach(&dib);
  CCA_GraphState line;
  line.m_LineWidth = kStrokeEm;

  auto ours = [&] {
    dib.Clear(0xFFFFFFFF);
    for (const auto& [index, matrix] : page.placed)
      device.DrawPath(&page.glyphs[index].path, &matrix, &line, kFill, kStroke, 0, 0, 1);
  };

  using PixFmt = agg::pixfmt_bgra32;
  auto bare = [&] {
    dib.Clear(0xFFFFFFFF);
    agg::rendering_buffer buffer(dib.GetBuffer(), kWidth, kHeight, int(dib.GetPitch()));
    PixFmt pixf(buffer);
    agg::renderer_base<PixFmt> base(pixf);
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixFmt>> solid(base);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    ras.clip_box(0, 0, kWidth, kHeight);
    for (const auto& [index, m] : page.placed) {
      // AGG's rewind and vertex calls are not const, because they move the read position kept in
      // the storage; the points stay as they are.
      agg::path_storage& storage = const_cast<agg::path_storage&>(page.glyphs[index].storage);
      agg::trans_affine mtx(m.a, m.b, m.c, m.d, m.e, m.f);
      // Fill: mapped, then flattened at device resolution.
      agg::conv_transform<agg::path_storage> mapped(storage, mtx);
      agg::conv_curve<agg::conv_transform<agg::path_storage>> curves(mapped);
      // Drops the cells of the previous glyph's stroke, which would otherwise be painted again in
      // the fill colour.
      ras.reset();
      ras.add_path(curves);
      solid.color(agg::rgba8(0x20, 0x20, 0x20, 0xFF));
      agg::render_scanlines(ras, sl, solid);
      // Stroke: flattened and stroked in em units, then mapped.
      agg::conv_curve<agg::path_storage> emCurves(storage);
      // One unit here is a whole em, or 20.83 pixels, so the flattening has to be told the scale;
      // the fill's curves are already in pixels.
      emCurves.approximation_scale(kSize);
      agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(emCurves);
      // 0.048 em, which mtx brings to one pixel.
      stroke.width(1.0 / kSize);
      stroke.line_join(agg::miter_join_revert);
      stroke.approximation_scale(kSize);
      agg::conv_transform<agg::conv_stroke<agg::conv_curve<agg::path_storage>>> strokeMapped(stroke, mtx);
      ras.reset();
      ras.add_path(strokeMapped);
      solid.color(agg::rgba8(0, 0, 0x80, 0xFF));
      agg::render_scanlines(ras, sl, solid);
    }
  };
  ck_bench::Compare(state, ours, bare);
  // Spaces are not counted, and each glyph counted is drawn twice, as fill and as stroke.
  state.counters["glyphs"] = double(page.placed.size());
}

}  // namespace

BENCHMARK(BM_TextPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
