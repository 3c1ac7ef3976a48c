// Axial and radial shadings, as objects of their own and as the pattern
// colours of paths and text, and tiling patterns whose cell is converted
// content.
#include "pdf/pdf_shadings.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_shading.h"
#include "ofd/cofd_text_object.h"
#include "pdf/engine/pdf_pattern.h"
#include "pdf/engine/pdf_shading.h"
#include "pdf/pdf_graph_state.h"
#include "pdf/pdf_reader.h"

namespace pdf_content {

// Gives the flat colour ApplyTilingPattern uses for a cell that brings no colours of its own.
// Stroke and fill are read from separate fields, so the flag has to match the side being painted.
uint32_t StateArgb(const pdf_engine::PageObject& object, bool stroke) {
  const pdf_engine::Color& color = stroke ? object.stroke : object.fill;
  const std::optional<double>& alpha = stroke ? object.stroke_alpha : object.fill_alpha;
  // A present colour with a negative rgb ends here before alpha is read, so the result is 0 even
  // for an opaque object.
  if (color.present && color.rgb < 0) return 0;
  uint32_t a = 255;
  // Alpha is clamped to 0..1 and then truncated, not rounded: 0.5 gives 127 (0x7F), and 1.7 gives
  // 255.
  if (alpha) a = static_cast<uint32_t>(std::trunc(std::min(1.0, std::max(0.0, *alpha)) * 255));
  const uint32_t rgb = color.present ? static_cast<uint32_t>(color.rgb) & 0xFFFFFFu : 0;
  return a << 24 | rgb;
}

bool PaintsWithPattern(const pdf_engine::PageObject& object) {
  const pdf_engine::Color& fill = object.fill;
  return fill.present && fill.family == pdf_engine::kFamilyPattern && fill.pattern;
}

// Walks the object tree and recolours it in place. A composite is followed into its unit's
// content, so another composite that refers to the same unit would change colour too.
void PaintInOneColour(COFD_PageObject* target, uint32_t argb) {
  if (!target) return;
  switch (target->GetType()) {
    case OFD_OBJ_PATH:
    case OFD_OBJ_TEXT: {
      bool fill = false, stroke = false;
      if (target->GetType() == OFD_OBJ_PATH) {
        auto* path = static_cast<COFD_PathObject*>(target);
        fill = path->m_Fill, stroke = path->m_Stroke;
      } else {
        auto* text = static_cast<COFD_TextObject*>(target);
        fill = text->m_Fill, stroke = text->m_Stroke;
      }
      // A side is recoloured when its paint flag is set or when it already holds a colour. Each
      // side gets a colour object of its own, so fill and stroke never share one.
      if (fill || target->GetFillColor()) target->SetFillColor(COFD_Color::CreateFromARGB(argb));
      if (stroke || target->GetStrokeColor()) target->SetStrokeColor(COFD_Color::CreateFromARGB(argb));
      break;
    }
    case OFD_OBJ_COMPOSITE: {
      COFD_CompositeGraphicUnit* unit = static_cast<COFD_CompositeObject*>(target)->m_unit;
      if (unit) PaintInOneColour(unit->GetContent(), argb);
      break;
    }
    case OFD_OBJ_BLOCK: {
      auto* block = static_cast<COFD_PageBlock*>(target);
      for (int i = 0; i < block->GetObjectCount(); ++i) PaintInOneColour(block->GetObjectAt(i), argb);
      break;
    }
    default: break;
  }
}

// Scales in place, so it must run just once over given content: a second pass would enlarge the
// clips again. Blocks are walked through their children, but the content of a composite's unit is
// not entered; only the clips on the composite itself are scaled.
void ClipsToPoints(COFD_PageObject* target) {
  if (!target) return;
  if (target->GetType() == OFD_OBJ_BLOCK) {
    auto* block = static_cast<COFD_PageBlock*>(target);
    for (int i = 0; i < block->GetObjectCount(); ++i) ClipsToPoints(block->GetObjectAt(i));
  }
  COFD_Clips* clips = target->GetClips();
  if (!clips) return;
  // Points per millimetre, about 2.835: a clip edge at 10 mm moves to about 28.35 points.
  const float k = 72.0f / 25.4f;
  const CCA_Matrix scale(k, 0, 0, k, 0, 0);
  for (int c = 0; c < clips->GetClipCount(); ++c) {
    COFD_Clip* clip = clips->GetClip(c);
    for (int a = 0; clip && a < clip->GetAreaCount(); ++a) {
      COFD_PathObject* path = clip->GetArea(a) ? clip->GetArea(a)->GetPath() : nullptr;
      if (!path) continue;
      // Path and boundary are scaled together, since the clip's outline and its box have to stay
      // in the same unit.
      path->m_path.Transform(&scale);
      path->m_Boundary = scale.TransformRect(path->m_Boundary);
    }
  }
}

CCA_RectF BlockBounds(const COFD_PageBlock* block) {
  CCA_RectF bounds;
  bool first = true;
  for (int i = 0; block && i < block->GetObjectCount(); ++i) {
    const CCA_RectF& b = block->GetObjectAt(i)->m_Boundary;
    // The first child's box seeds the result, so the default rectangle never takes part in the
    // union. Later unions read a copy of the bounds because the same object receives the result.
    if (first) bounds = b, first = false;
    else bounds.Union(CCA_RectF(bounds), b);
  }
  return bounds;
}

}  // namespace pdf_content

using namespace pdf_content;

namespace {

// Segments of the shading's function: one per boundary of its pieces, the
// colour at each from the engine's evaluation.
void AddSegments(const pdf_engine::Shading& shading, const pdf_engine::ShadingGeometry& geometry, int alpha,
                 COFD_Shading* target) {
  const pdf_engine::ShadingFunction& function = geometry.function;
  const int n = geometry.function_count;
  int count = 0;
  // Sets the number of intervals; the loop below lays one stop more than that. For types 0, 2 and
  // 4 a single function gives one interval, so only the two ends of the domain are sampled.
  switch (function.type) {
    case 0:
    case 2:
    case 4: count = n; break;
    case 3:
      // The engine only parses a stitching function whose Functions and
      // Bounds agree, so the stitched count is the piece count.
      if (function.stitched <= 0 || static_cast<int>(function.bounds.size()) + 1 != function.stitched) return;
      count = function.stitched;
      break;
    default:
      // Type 1 and types above 4 keep count at 0, so the loop runs once and lays a single stop at
      // the start of the domain. A negative type lays none.
      if (function.type == 1 || function.type > 4) count = 0;
      else return;
  }
  const double d0 = function.domain0, d1 = function.domain1;
  // The stop positions are divided by the length of the domain, so an empty domain has to leave
  // before the loop.
  if (d1 == d0) return;
  for (int i = 0; i <= count; ++i) {
    double t;
    // The ends are taken from the domain itself so that rounding cannot shift them. A stitched
    // function with domain 0..1 and bounds 0.25 and 0.6 has three pieces and gets stops at 0,
    // 0.25, 0.6 and 1; the other types divide the domain evenly.
    if (i == 0) t = d0;
    else if (i == count) t = d1;
    else if (function.type == 3) t = function.bounds[i - 1];
    else t = d0 + (d1 - d0) * i / count;
    std::vector<double> outputs;
    pdf_engine::EvaluateShading(shading, t, &outputs);
    double r = 0, g = 0, b = 0;
    // A colour that cannot be turned into RGB ends the loop, but the stops laid before it stay on
    // the target.
    if (!pdf_engine::ShadingRgb(shading, outputs, &r, &g, &b)) return;
    // Channels are rounded, so 0.5 becomes 128, and they must lie in 0..1, because a larger value
    // would carry into the next channel's bits.
    const uint32_t argb = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(std::lround(r * 255)) << 16 |
                          static_cast<uint32_t>(std::lround(g * 255)) << 8 | static_cast<uint32_t>(std::lround(b * 255));
    // Positions are fractions of the domain: with a domain of 2..4, t = 3 is stored as 0.5.
    target->SetSegment(i, static_cast<float>((t - d0) / (d1 - d0)), COFD_Color::CreateFromARGB(argb));
  }
}

// Geometry usable for the kind: the colour space and Coords are needed.
bool UsableGeometry(const pdf_engine::Shading& shading, int type, pdf_engine::ShadingGeometry* geometry) {
  if (!pdf_engine::DescribeShading(shading, geometry) || geometry->type != type) return false;
  // The exact count lets the callers index coords without checks: axial shadings hold two points,
  // radial ones two centres each followed by its radius.
  return geometry->has_color_space && geometry->coords.size() == (type == 2 ? 4u : 6u);
}

void StartShading(const pdf_engine::ShadingGeometry& geometry, const pdf_engine::Shading& shading,
                  const pdf_engine::PageObject& painted, COFD_Shading* target) {
  // Two flags in one number: 1 extends past the start, 2 past the end, and 3 past both.
  target->m_Extend = (geometry.extend0 ? 1 : 0) + 2 * (geometry.extend1 ? 1 : 0);
  target->m_MapType = 0;
  AddSegments(shading, geometry, AlphaByte(painted.fill_alpha), target);
}

// A centre mapped by m, relative to the box's top-left, y down.
CCA_PointF Relative(const pdf_engine::Matrix& m, double x, double y, const pdf_engine::Rect& box) {
  // Works on the by-value x and y, so the caller's coordinates stay as they were. With a box whose
  // left is 100 and top is 700, a mapped point (150, 650) becomes (50, 50).
  pdf_engine::TransformPoint(m, &x, &y);
  return CCA_PointF(static_cast<float>(x - box.left), static_cast<float>(box.top - y));
}

}  // namespace

// Objects nested content may make on one page: far above what real glyph
// procedures, forms and cells need, low enough that content using itself
// over and over ends in a moment.
constexpr size_t kMaxNestedObjects = 100000;

// Asking spends one unit of the budget, even when the answer is no, so call it once for each piece
// of nested content. The call that brings the counter to 100000 still succeeds; the next one
// fails.
bool COFD_PdfReader::NestedBudgetLeft() { return ++m_nestedObjects <= kMaxNestedObjects; }

// m takes the shading's coordinates to the page and box is the painted area there, y up. Null
// means the geometry was not usable; otherwise the caller has to hand the new shading on to a
// colour.
COFD_Shading* COFD_PdfReader::MakeAxialShading(const pdf_engine::Shading& shading,
                                               const pdf_engine::PageObject& painted, const pdf_engine::Matrix& m,
                                               const pdf_engine::Rect& box) {
  pdf_engine::ShadingGeometry geometry;
  if (!UsableGeometry(shading, 2, &geometry)) return nullptr;
  auto* target = new COFD_AxialShading();
  StartShading(geometry, shading, painted, target);
  const std::vector<double>& c = geometry.coords;
  target->m_StartPoint = Relative(m, c[0], c[1], box);
  target->m_EndPoint = Relative(m, c[2], c[3], box);
  return target;
}

COFD_Shading* COFD_PdfReader::MakeRadialShading(const pdf_engine::Shading& shading,
                                                const pdf_engine::PageObject& painted, const pdf_engine::Matrix& m,
                                                const pdf_engine::Rect& box) {
  pdf_engine::ShadingGeometry geometry;
  if (!UsableGeometry(shading, 3, &geometry)) return nullptr;
  auto* target = new COFD_RadialShading();
  StartShading(geometry, shading, painted, target);
  const std::vector<double>& c = geometry.coords;
  target->m_StartPoint = Relative(m, c[0], c[1], box);
  // The second centre starts at index 3 because index 2 holds the first radius.
  target->m_EndPoint = Relative(m, c[3], c[4], box);
  // The radii scale with the matrix's x axis, whatever way it turns or
  // mirrors: taking M.a alone made them 0 on pages turned a quarter and
  // negative on mirrored ones, and the gradient vanished.
  const double scale = std::hypot(m.a, m.b);
  // For a quarter turn with a = 0 and b = 2 the scale is 2, so a radius of 10 becomes 20.
  target->m_StartRadius = static_cast<float>(c[2] * scale);
  target->m_EndRadius = static_cast<float>(c[5] * scale);
  target->m_Eccentricity = 0;
  target->m_Angle = 0;
  return target;
}

COFD_PathObject* COFD_PdfReader::ConvertShadingObject(const pdf_engine::PageObject& object, COFD_Document* document,
                                                      double pageHeight, const pdf_engine::Matrix* outer) {
  if (!object.shading || !object.shading->shading) return nullptr;
  const pdf_engine::Shading& shading = *object.shading->shading;
  const pdf_engine::Matrix o = OrIdentity(outer);
  const pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);
  if (box.Empty()) return nullptr;
  // A shading object is placed by its own matrix combined with the outer one, whereas
  // ApplyPatternColour uses the pattern's matrix instead.
  const pdf_engine::Matrix m = pdf_engine::Concat(object.matrix, o);
  COFD_Shading* made = nullptr;
  if (shading.type() == 2) made = MakeAxialShading(shading, object, m, box);
  else if (shading.type() == 3) made = MakeRadialShading(shading, object, m, box);
  else NoteLeftOut("shading type " + std::to_string(shading.type()));
  // Leaving before the path is created means a shading that cannot be converted adds no object to
  // the document.
  if (!made) return nullptr;

  COFD_PathObject* target = COFD_PathObject::Create(document);
  target->m_Fill = true;
  target->m_Stroke = false;
  COFD_Color* fill = COFD_Color::CreateFromARGB(0xFF000000u);
  fill->SetShading(made);
  target->SetFillColor(fill);
  // Flips to y down: with a page height of 800, a box from 500 up to 700 gets top 100 and bottom
  // 300.
  target->m_Boundary = CCA_RectF(static_cast<float>(box.left), static_cast<float>(pageHeight - box.top),
                                 static_cast<float>(box.right), static_cast<float>(pageHeight - box.bottom));
  const float w = static_cast<float>(box.Width()), h = static_cast<float>(box.Height());
  // The outline is relative to the boundary's top-left corner, the same origin Relative uses for
  // the gradient's points, so the two line up.
  target->m_path.MoveTo(0, 0);
  target->m_path.LineTo(w, 0);
  target->m_path.LineTo(w, h);
  target->m_path.LineTo(0, h);
  // An object outside marked content counts as visible; its visible flag matters only when it is
  // marked.
  target->m_Visible = !object.marked || object.visible;
  ApplyClip(document, object, target, pageHeight, outer);
  ApplyAlpha(target, AlphaByte(object.stroke_alpha), AlphaByte(object.fill_alpha));
  return target;
}

// Changes the given colour in place and reports no failure: when no shading or tiling can be made,
// the colour keeps the value the caller gave it.
void COFD_PdfReader::ApplyPatternColour(const pdf_engine::PageObject& object, COFD_Document* document,
                                        COFD_Color* colour, double pageHeight, bool stroke,
                                        const pdf_engine::Matrix* outer) {
  const pdf_engine::Color& side = stroke ? object.stroke : object.fill;
  if (!colour || !side.present || side.family != pdf_engine::kFamilyPattern || !side.pattern) return;
  const pdf_engine::Pattern& pattern = *side.pattern;
  const pdf_engine::Matrix o = OrIdentity(outer);
  if (pattern.type() == 1) {
    ApplyTilingPattern(object, document, colour, pageHeight, stroke, o);
    return;
  }
  std::shared_ptr<const pdf_engine::Shading> shading = pdf_engine::PatternShading(pattern);
  if (!shading) return;
  // The object's own matrix is left out on purpose of placement: the gradient follows the
  // pattern's matrix and the outer one, while the object's box only supplies the origin its points
  // are measured from.
  const pdf_engine::Matrix m = pdf_engine::Concat(pattern.matrix(), o);
  const pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);
  COFD_Shading* made = nullptr;
  if (shading->type() == 2) made = MakeAxialShading(*shading, object, m, box);
  else if (shading->type() == 3) made = MakeRadialShading(*shading, object, m, box);
  else NoteLeftOut("shading type " + std::to_string(shading->type()));
  if (made) colour->SetShading(made);
}

COFD_Color* COFD_PdfReader::MakePaintColour(const pdf_engine::PageObject& object, COFD_Document* document,
                                            double pageHeight, bool stroke, const pdf_engine::Matrix* outer) {
  const pdf_engine::Color& side = stroke ? object.stroke : object.fill;
  if (side.present && side.family == pdf_engine::kFamilyPattern) {
    // Opaque black is the base the pattern is attached to, and also what is returned when the
    // pattern cannot be converted.
    COFD_Color* patterned = COFD_Color::CreateFromARGB(0xFF000000u);
    ApplyPatternColour(object, document, patterned, pageHeight, stroke, outer);
    return patterned;
  }
  return MakeDirectColor(side);
}

void COFD_PdfReader::ApplyTilingPattern(const pdf_engine::PageObject& object, COFD_Document* document,
                                        COFD_Color* colour, double pageHeight, bool stroke,
                                        const pdf_engine::Matrix& o) {
  if (object.kind != pdf_engine::kKindText && object.kind != pdf_engine::kKindPath &&
      object.kind != pdf_engine::kKindImage)
    return;
  const pdf_engine::Color& side = stroke ? object.stroke : object.fill;
  pdf_engine::TilingPattern tiling;
  // Dereferences the pattern without a check; ApplyPatternColour has already made sure it is
  // there.
  if (!pdf_engine::DescribeTiling(*side.pattern, &tiling)) return;
  const pdf_engine::Rect& bbox = tiling.bbox;
  // Written as negated comparisons so that a NaN edge is refused along with an empty or reversed
  // box.
  if (!(bbox.right > bbox.left) || !(bbox.top > bbox.bottom)) return;
  // A cell that paints with its own pattern stops at the nesting bound.
  NestingGuard guard(&m_nestingDepth);
  // Depth is tested first, so content nested too deeply spends no budget. The guard lives to the
  // end of the method and therefore also covers the conversion of the cell's content below.
  if (!guard.Allowed() || !NestedBudgetLeft()) return;
  const pdf_engine::Matrix p = pdf_engine::Concat(tiling.matrix, o);
  pdf_engine::Matrix inverse;
  // The inverse is needed to bring the placed cell objects back into pattern space, so a matrix
  // that flattens the cell ends the conversion.
  if (!pdf_engine::Invert(p, &inverse)) return;
  const pdf_engine::ObjectList cell = pdf_engine::PlacedPatternObjects(*m_pdfDoc, *side.pattern, o);
  if (cell.empty()) return;

  auto* made = new COFD_Pattern();
  made->m_Width = static_cast<float>(bbox.Width());
  made->m_Height = static_cast<float>(bbox.Height());
  made->m_XStep = static_cast<float>(tiling.x_step);
  made->m_YStep = static_cast<float>(tiling.y_step);
  made->m_RelativeTo = 1;
  // The cell is drawn in its own space, y down from its BBox's top-left;
  // the CTM takes that corner, not the cell's origin, to the page.
  double cornerX = bbox.left, cornerY = bbox.top;
  pdf_engine::TransformPoint(p, &cornerX, &cornerY);
  // Turning y over on both sides negates b and c and keeps a and d. With scale 2, offset (10, 20),
  // a BBox from (0, 0) to (50, 40) and a page height of 800, the corner (0, 40) lands on (10,
  // 100), so the translation is (10, 700).
  made->m_CTM = CCA_Matrix(static_cast<float>(p.a), static_cast<float>(-p.b), static_cast<float>(-p.c),
                           static_cast<float>(p.d), static_cast<float>(cornerX),
                           static_cast<float>(pageHeight - cornerY));
  // Undoes the placement and then moves the BBox's lower-left corner to the origin, so its height
  // can serve as the page height in the call below. For a BBox from (10, 20) to (60, 70), the
  // top-left corner becomes (0, 50), with a height of 50.
  const pdf_engine::Matrix toCell = pdf_engine::Concat(inverse, {1, 0, 0, 1, -bbox.left, -bbox.bottom});
  std::vector<COFD_PageObject*> results =
      ConvertFormContent(cell, nullptr, document, bbox.Height(), toCell, nullptr, false, false);
  if (results.empty()) {
    delete made;
    return;
  }
  COFD_PageObject* first = results[0];
  // Only the first result becomes the cell; the others are released here because nothing else
  // takes them.
  for (size_t i = 1; i < results.size(); ++i) COFD_PageObject::Release(results[i]);
  ClipsToPoints(first);
  // Paint type 2 is PDF's uncoloured tiling pattern: the cell gives only shapes, and the colour
  // comes from the side of the object being painted.
  if (tiling.paint_type == 2) PaintInOneColour(first, StateArgb(object, stroke));

  COFD_PageObject* cellObject = first;
  // A block is not added to the cell directly: it becomes the content of a composite unit, and a
  // composite object referring to that unit goes into the cell. Any other object is added as it
  // is.
  if (first->GetType() == OFD_OBJ_BLOCK) {
    COFD_CompositeGraphicUnit* unit = document->AddCompositeGraphicUnit();
    COFD_CompositeObject* composite = unit ? COFD_CompositeObject::Create(document) : nullptr;
    if (!composite) {
      COFD_PageObject::Release(first);
      delete made;
      return;
    }
    unit->SetWidth(made->m_Width);
    unit->SetHeight(made->m_Height);
    // The composite's box covers what the children occupy, which can differ from the full cell
    // size given to the unit.
    composite->m_Boundary = BlockBounds(static_cast<COFD_PageBlock*>(first));
    unit->SetContent(static_cast<COFD_PageBlock*>(first));
    composite->m_unit = unit;
    cellObject = composite;
  }
  COFD_PageBlock* content = COFD_PageBlock::Create(document);
  content->AddObject(cellObject);
  made->SetCellContent(content);
  // Attached last, so each earlier return leaves the colour as it was, and the returns after the
  // pattern was created delete it themselves.
  colour->SetPattern(made);
}
