/*
 * Carries the PDF graphics state over to converted OFD objects: line style, alpha, clip and
 * placement, with helpers that turn engine colours, paths and matrices into their OFD
 * counterparts. The reader's methods change an object that has been built already and return at
 * once when given null. Alpha, clips and matrices add to what the object holds, so calling one
 * twice applies it twice. ApplyClip leaves its geometry in millimetres, while TransformObject
 * moves the boundary, matrix and colours and does not touch the clips.
 */
#include "pdf/pdf_graph_state.h"

#include <cmath>

#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_shading.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_text.h"

namespace pdf_content {

COFD_Color* MakeDirectColor(const pdf_engine::Color& color) {
  if (!color.present || color.family == pdf_engine::kFamilyPattern || color.rgb < 0) return nullptr;
  // The cast is sound because negative values, the engine's sign for no RGB, were turned away
  // above. The reordering makes 0x112233 into 0x332211.
  const uint32_t rgb = static_cast<uint32_t>(color.rgb);
  // The engine gives 0xRRGGBB; colours take R | G << 8 | B << 16.
  const uint32_t ofd = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  COFD_Color* out = COFD_Color::CreateFromARGB(0xFF000000u);
  out->SetRGB(ofd);
  out->SetAlpha(255);
  return out;
}

int AlphaByte(const std::optional<double>& alpha) {
  if (!alpha) return 255;
  // Clamped before scaling so that the result fits a byte: 1.5 gives 255 and -0.2 gives 0. A value
  // of 0.5 becomes 127.5 and rounds up to 128.
  const double clamped = std::min(1.0, std::max(0.0, *alpha));
  return static_cast<int>(std::lround(clamped * 255));
}

// Walks the points once and maps each by m in double precision, narrowing to float only at the
// end. Curves take three points in a row, the other kinds one.
CCA_Path ToCcaPath(const pdf_engine::Path& path, const pdf_engine::Matrix& m) {
  CCA_Path out;
  const std::vector<pdf_engine::PathPoint>& points = path.points();
  auto mapped = [&](size_t i, float* x, float* y) {
    double px = points[i].x, py = points[i].y;
    pdf_engine::TransformPoint(m, &px, &py);
    *x = static_cast<float>(px);
    *y = static_cast<float>(py);
  };
  for (size_t i = 0; i < points.size(); ++i) {
    float x, y;
    switch (points[i].flag) {
      case pdf_engine::kPointMove:
        mapped(i, &x, &y);
        out.MoveTo(x, y);
        break;
      case pdf_engine::kPointLine:
        mapped(i, &x, &y);
        out.LineTo(x, y);
        break;
      // A closing line ends at the figure's start, which the close reaches.
      case pdf_engine::kPointCloseLine:
      case pdf_engine::kPointClose:
        // A close with no figure begun has nothing to act on and is skipped.
        if (!out.IsEmpty()) out.ClosePath();
        break;
      case pdf_engine::kPointBezier: {
        // A curve short of its three points ends the outline; what was built before it is
        // returned.
        if (i + 2 >= points.size()) return out;
        float x1, y1, x2, y2;
        mapped(i, &x1, &y1);
        mapped(i + 1, &x2, &y2);
        mapped(i + 2, &x, &y);
        out.CubicTo(x1, y1, x2, y2, x, y);
        // Skips the two further points of the curve; the loop's own step passes the first.
        i += 2;
        break;
      }
      default: break;
    }
  }
  return out;
}

// Only narrows the six values to float; the y axis is not flipped here, so callers pass a matrix
// that already has the direction they want.
CCA_Matrix ToCca(const pdf_engine::Matrix& m) {
  return CCA_Matrix(static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                    static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f));
}

pdf_engine::Matrix OrIdentity(const pdf_engine::Matrix* m) { return m ? *m : pdf_engine::Matrix(); }

}  // namespace pdf_content

using namespace pdf_content;

// Copies only what the state gives in a known range: a cap or join outside 0 to 2 and an empty
// dash array leave the target's own settings alone. The miter limit is taken with join 0 only, the
// one join it has a meaning for.
void COFD_PdfReader::ApplyGraphState(const pdf_engine::PageObject& object, COFD_PageObject* target) {
  if (!target) return;
  const pdf_engine::LineState& line = object.line;
  target->m_LineWidth = static_cast<float>(line.width);
  if (line.cap >= 0 && line.cap <= 2) target->m_Cap = line.cap;
  if (line.join == 0) {
    target->m_Join = 0;
    target->m_MiterLimit = static_cast<float>(line.miter_limit);
  } else if (line.join == 1 || line.join == 2) {
    target->m_Join = line.join;
  }
  if (!line.dash.empty()) {
    target->m_DashOffset = static_cast<float>(line.dash_phase);
    target->m_DashPattern.RemoveAll();
    // A zero-length dash would vanish from a dash array; it draws as a dot.
    for (double value : line.dash)
      target->m_DashPattern.Add(std::fabs(value) <= 0.0001 ? 0.01f : static_cast<float>(value));
    if (line.dash.size() % 2 == 1) target->m_DashPattern.Add(target->m_DashPattern[target->m_DashPattern.GetSize() - 1]);
  }
}

// a scales strokes and f scales fills. When they are equal the object's own alpha takes the
// factor; when they differ it goes to the two colours, or down into a composite's content. Factors
// multiply with what is there, so an object in a form gets its own alpha and then the form's.
void COFD_PdfReader::ApplyAlpha(COFD_PageObject* target, int a, int f) {
  if (!target) return;
  a = std::min(255, std::max(0, a));
  f = std::min(255, std::max(0, f));
  // Integer division drops the fraction: 128 scaled by 128 gives 64. A factor of 255 leaves the
  // value unchanged.
  auto scaled = [](int value, int by) { return static_cast<uint8_t>(value * by / 255); };
  switch (target->GetType()) {
    case OFD_OBJ_IMAGE:
    // An image has no stroke, so only the fill factor counts.
    case OFD_OBJ_VIDEO: target->m_Alpha = scaled(target->m_Alpha, f); break;
    case OFD_OBJ_PATH:
    case OFD_OBJ_TEXT:
      if (a == f) {
        target->m_Alpha = scaled(target->m_Alpha, f);
      } else {
        if (COFD_Color* stroke = target->GetStrokeColor()) stroke->SetAlpha(scaled(stroke->GetAlpha(), a));
        if (COFD_Color* fill = target->GetFillColor()) fill->SetAlpha(scaled(fill->GetAlpha(), f));
      }
      break;
    case OFD_OBJ_COMPOSITE:
      if (a == f) {
        target->m_Alpha = scaled(target->m_Alpha, f);
      } else if (auto* composite = static_cast<COFD_CompositeObject*>(target); composite->m_unit) {
        ApplyAlpha(composite->m_unit->GetContent(), a, f);
      }
      break;
    case OFD_OBJ_BLOCK: {
      auto* block = static_cast<COFD_PageBlock*>(target);
      // A block passes the factors on to its objects and takes none itself.
      for (int i = 0; i < block->GetObjectCount(); ++i) ApplyAlpha(block->GetObjectAt(i), a, f);
      break;
    }
    default: break;  // SVG objects carry their own transparency
  }
}

// Adds the PDF object's clip paths and clip texts to the target, laid out against the object's box
// after outer. Clips already on the target are extended, not replaced, which lets a form's clip
// join that of an object inside it.
void COFD_PdfReader::ApplyClip(COFD_Document* document, const pdf_engine::PageObject& object,
                               COFD_PageObject* target, double pageHeight, const pdf_engine::Matrix* outer) {
  (void)pageHeight;
  if (!target || !object.clip || (object.clip->paths.empty() && object.clip->texts.empty())) return;
  const pdf_engine::Matrix o = OrIdentity(outer);
  const pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);
  const std::vector<pdf_engine::ClipPath>& paths = object.clip->paths;
  // The shortcut is tried only for a lone path on a target without clips. A rectangle that covers
  // the whole box, give or take kEps, would change nothing, so no clip is written.
  if (paths.size() == 1 && object.clip->texts.empty() && !target->GetClips()) {
    pdf_engine::Rect rect;
    constexpr double kEps = 0.0001;
    if (paths[0].path.Transformed(o).IsRect(&rect) && rect.left <= box.left + kEps &&
        rect.bottom <= box.bottom + kEps && rect.right >= box.right - kEps && rect.top >= box.top - kEps)
      return;  // the clip cuts nothing away
  }
  // Clip geometry ends in millimetres relative to the boundary, y down.
  pdf_engine::Matrix k = pdf_engine::Concat(o, {1, 0, 0, -1, -box.left, box.top});
  const pdf_engine::Matrix s = {g_pdfPointToMm.a, g_pdfPointToMm.b, g_pdfPointToMm.c,
                                g_pdfPointToMm.d, g_pdfPointToMm.e, g_pdfPointToMm.f};
  k = pdf_engine::Concat(k, s);
  COFD_Clips* clips = target->GetClips();
  const bool fresh = clips == nullptr;
  if (fresh) {
    clips = new COFD_Clips();
    clips->m_TransFlag = false;
  }
  for (const pdf_engine::ClipPath& clipPath : paths) {
    CCA_Path path = ToCcaPath(clipPath.path, k);
    if (path.IsEmpty()) continue;
    const CCA_RectF bounds = path.GetBoundingBox();
    // The path is moved to its own corner and the boundary keeps the position, so bounds from (5,
    // 8) leave a path starting at (0, 0).
    const CCA_Matrix toOrigin(1, 0, 0, 1, -bounds.left, -bounds.top);
    path.Transform(&toOrigin);
    COFD_PathObject* area = COFD_PathObject::Create(document);
    area->m_path = path;
    area->m_Boundary = bounds;
    area->m_Fill = true;
    area->m_Stroke = false;
    area->m_Rule = clipPath.fill_type == pdf_engine::kFillEvenOdd ? 1 : 0;
    auto* clipArea = new COFD_ClipArea();
    clipArea->SetPath(area);
    // Each path gets a clip of its own, because PDF clip paths narrow one another and OFD likewise
    // intersects the clips of an object.
    auto* clip = new COFD_Clip();
    clip->AddArea(clipArea);
    clips->AddClip(clip);
  }
  pdf_text::AddClipTexts(document, object, target, pageHeight, outer, clips);
  // A list that was on the target already needs no attaching. A new one is attached only if
  // something went into it, and otherwise deleted here.
  if (fresh) {
    if (clips->GetClipCount() > 0) target->SetClips(clips);
    else delete clips;
  }
}

// Applies matrix after the object's present one. The boundary becomes the box around its
// transformed self, so under a rotation it can grow.
void COFD_PdfReader::TransformObject(COFD_PageObject* target, const CCA_Matrix& matrix) {
  if (!target) return;
  target->m_CTM.Concat(matrix);
  target->m_Boundary = matrix.TransformRect(target->m_Boundary);
  // Shadings of the colours follow the object, without the translation.
  const CCA_Matrix linear(matrix.a, matrix.b, matrix.c, matrix.d, 0, 0);
  for (COFD_Color* color : {target->GetFillColor(), target->GetStrokeColor()}) {
    // A pattern placed on the page moves with the page's units.
    COFD_Pattern* pattern = color ? color->GetPattern() : nullptr;
    if (pattern && pattern->m_RelativeTo == 1) pattern->m_CTM.Concat(matrix);
    COFD_Shading* shading = color ? color->GetShading() : nullptr;
    if (!shading) continue;
    // Only axial and radial shadings have their points moved here; other kinds stay as they are.
    if (shading->GetKind() != COFD_Shading::kAxial && shading->GetKind() != COFD_Shading::kRadial) continue;
    shading->m_StartPoint = linear.TransformPoint(shading->m_StartPoint);
    shading->m_EndPoint = linear.TransformPoint(shading->m_EndPoint);
    if (shading->GetKind() == COFD_Shading::kRadial) {
      auto* radial = static_cast<COFD_RadialShading*>(shading);
      // Radii are lengths, not points, so they are scaled by the matrix's distance factor.
      radial->m_StartRadius = linear.TransformDistance(radial->m_StartRadius);
      radial->m_EndRadius = linear.TransformDistance(radial->m_EndRadius);
    }
  }
}

// Any b or c beyond the tolerance counts, a skew included. What is left is a matrix along the
// axes, where a negative a gives a half turn and so also counts as rotated.
bool COFD_PdfReader::IsRotated(const pdf_engine::Matrix& m) {
  constexpr double kEps = 0.0001;
  if (std::fabs(m.b) > kEps || std::fabs(m.c) > kEps) return true;
  const double length = std::sqrt(m.a * m.a + m.b * m.b);
  // With a and b both zero there is no direction to measure, and the division below would fail.
  if (length == 0) return false;
  double angle = std::acos(std::min(1.0, std::max(-1.0, m.a / length)));
  if (m.b < 0) angle = 6.2831852 - angle;
  angle = angle * 180 / 3.1415926;
  angle -= 360 * std::trunc(angle / 360);
  return std::fabs(angle) > kEps;
}
