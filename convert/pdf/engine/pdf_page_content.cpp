// Content that paints outside a page's own stream: the cell of a tiling
// pattern and the procedure of a Type 3 glyph. Both run through the same
// interpreter and bounds as page content, one nesting level down.
#include "pdf/engine/pdf_document_impl.h"
#include "pdf/engine/pdf_page_internal.h"
#include "pdf/engine/pdf_pattern.h"

namespace pdf_engine {

namespace {

void SetUpRun(const Document& doc, const Limits& limits, RunContext* run) {
  PDFDoc& pdf = *doc.impl().doc;
  run->xref = pdf.getXRef();
  run->ocgs = pdf.getOptContentConfig();
  run->shared_fonts = &doc.impl().fonts;
  run->limits = limits;
  PDFRectangle box(0, 0, 1, 1);
  run->scratch_state = std::make_unique<GfxState>(72.0, 72.0, &box, 0, false);
}

// A dictionary poppler lends out, as an object of our own: the objects made
// from it may outlive the lender.
Object OwnedDict(const Dict* dict, XRef* xref) {
  if (!dict) return Object(objNull);
  return Object(dict->copy(xref));
}

// The cell's content run under ctm, clipped to the cell's BBox under ctm.
ObjectList RunPatternCell(const Document& doc, const Pattern& pattern,
                          const Matrix& ctm, const Limits& limits) {
  ObjectList objects;
  if (pattern.type() != 1) return objects;
  auto* tiling = static_cast<GfxTilingPattern*>(pattern.impl().pattern.get());
  const double* b = tiling->getBBox();
  Rect bbox = RectFromCorners(b[0], b[1], b[2], b[3]);
  RunContext run;
  SetUpRun(doc, limits, &run);
  Object resources = OwnedDict(tiling->getResDict(), run.xref);
  auto scope = std::make_shared<ResourceScope>(run.xref, resources,
                                               pattern.impl().scope);
  GraphicsState initial = InitialState(ctm);
  Path cell;
  cell.AppendRect(bbox.left, bbox.bottom, bbox.Width(), bbox.Height());
  auto clip = std::make_shared<Clip>();
  clip->paths.push_back({cell.Transformed(ctm), kFillWinding});
  initial.clip = std::move(clip);
  Interpreter interpreter(run, scope, initial, TransformRect(ctm, bbox), 1,
                          {}, false, false);
  Object content = tiling->getContentStream()->copy();
  interpreter.Run(&content, &objects);
  return objects;
}

}  // namespace

ObjectList PatternObjects(const Document& doc, const Pattern& pattern,
                          const Limits& limits) {
  return RunPatternCell(doc, pattern, Matrix(), limits);
}

ObjectList PlacedPatternObjects(const Document& doc, const Pattern& pattern,
                                const Matrix& outer, const Limits& limits) {
  if (pattern.type() != 1) return {};
  return RunPatternCell(doc, pattern, Concat(pattern.matrix(), outer), limits);
}

ObjectList GlyphObjects(const Document& doc, const Font& font, int code,
                        const Limits& limits) {
  ObjectList objects;
  if (!font.is_type3() || code < 0 || code > 255) return objects;
  auto* type3 = static_cast<Gfx8BitFont*>(font.impl().font.get());
  Object proc = type3->getCharProc(code);
  if (!proc.isStream()) return objects;
  RunContext run;
  SetUpRun(doc, limits, &run);
  Object resources = OwnedDict(type3->getResources(), run.xref);
  auto scope = std::make_shared<ResourceScope>(run.xref, resources, nullptr);
  const double* fb = type3->getFontBBox();
  Rect bounds = RectFromCorners(fb[0], fb[1], fb[2], fb[3]);
  Interpreter interpreter(run, scope, InitialState(Matrix()), bounds, 1, {},
                          false, false);
  interpreter.Run(&proc, &objects);
  return objects;
}

}  // namespace pdf_engine
