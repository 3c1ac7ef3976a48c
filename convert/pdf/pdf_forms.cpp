// Form XObjects, flattened onto the page or wrapped into composite objects
// when nested, and Type 3 text, whose glyph procedures become content.
#include <cmath>
#include <vector>

#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "pdf/engine/pdf_page.h"
#include "pdf/pdf_graph_state.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_shadings.h"

using namespace pdf_content;

namespace {

// Slack in degrees for the quadrant bounds in ConvertForm: an angle that rounding has pushed to
// 90.00000001 still counts as 90 and takes the branch that ends there.
constexpr double kAngleTolerance = 0.0001;
constexpr double kPi = 3.14159265358979323846;

CCA_RectF ToRectF(double left, double top, double right, double bottom) {
  return CCA_RectF(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                   static_cast<float>(bottom));
}

// A composite object of a new unit holding block.
COFD_CompositeObject* WrapBlock(COFD_Document* document, COFD_PageBlock* block, double width, double height) {
  // The block changes hands only at SetContent. When no unit can be made the function returns
  // before that, so the caller still owns the block and has to release it, as both callers here
  // do.
  COFD_CompositeGraphicUnit* unit = document->AddCompositeGraphicUnit();
  if (!unit) return nullptr;
  COFD_CompositeObject* composite = COFD_CompositeObject::Create(document);
  unit->SetWidth(static_cast<float>(width));
  unit->SetHeight(static_cast<float>(height));
  unit->SetContent(block);
  composite->m_unit = unit;
  return composite;
}

// The rotation of m in degrees, 0 up to 360.
double RotationDegrees(const pdf_engine::Matrix& m) {
  // atan2 gives -180 to 180, so a negative result gains a full turn: a = 0, b = -1 gives -90 and
  // comes back as 270. Only the x axis is looked at, so a mirror with a = -1, d = 1 reads as 180
  // although y is not flipped.
  double angle = std::atan2(m.b, m.a) * 180 / kPi;
  if (angle < 0) angle += 360;
  return angle;
}

}  // namespace

// Rebuilds the pattern colours of an object ConvertForm has moved to the page. They were first
// made under the form's shift and height; this makes them again from the source object with f, the
// full mapping to the page. Fill is handled first, then stroke.
void COFD_PdfReader::RedoPatternColours(const pdf_engine::PageObject& source, COFD_Document* document,
                                        COFD_PageObject* item, double pageHeight, const pdf_engine::Matrix& f) {
  if (item->GetType() != OFD_OBJ_PATH && item->GetType() != OFD_OBJ_IMAGE) return;
  for (const bool stroke : {false, true}) {
    const pdf_engine::Color& side = stroke ? source.stroke : source.fill;
    COFD_Color* old = stroke ? item->GetStrokeColor() : item->GetFillColor();
    if (!old || !side.present || side.family != pdf_engine::kFamilyPattern) continue;
    // A side whose converted colour holds neither pattern nor shading is a flat colour already and
    // does not depend on the placement, so it stays as it is.
    if (!old->GetPattern() && !old->GetShading()) continue;
    COFD_Color* colour = COFD_Color::CreateFromARGB(0xFF000000u);
    ApplyPatternColour(source, document, colour, pageHeight, stroke, &f);
    if (stroke) item->SetStrokeColor(colour);
    else item->SetFillColor(colour);
  }
}

// Converts a form's objects one by one with the given matrix and height. The result is either a
// single block holding them all, or the loose objects. A block is made when forceBlock is set,
// which wins over flatten, or when there is more than one object and no flattening. Only the loose
// path fills sources.
std::vector<COFD_PageObject*> COFD_PdfReader::ConvertFormContent(const pdf_engine::ObjectList& objects,
                                                                 const pdf_engine::FormInfo* owner,
                                                                 COFD_Document* document, double height,
                                                                 const pdf_engine::Matrix& matrix,
                                                                 const uint32_t* overrideArgb, bool forceBlock,
                                                                 bool flatten,
                                                                 std::vector<const pdf_engine::PageObject*>* sources) {
  std::vector<COFD_PageObject*> results;
  if (objects.empty()) return results;
  if (forceBlock || (objects.size() != 1 && !flatten)) {
    COFD_PageBlock* block = COFD_PageBlock::Create(document);
    for (const pdf_engine::ObjectRef& object : objects) {
      // The budget is asked again before each object, so once it is spent the remaining objects
      // are dropped but those already converted are kept.
      if (!object || !NestedBudgetLeft()) continue;
      if (COFD_PageObject* converted = ConvertObject(*object, document, height, &matrix, overrideArgb, owner))
        block->AddObject(converted);
    }
    ClipsToPoints(block);
    // A block that received nothing is released here, so callers never see an empty one.
    if (block->GetObjectCount() > 0) results.push_back(block);
    else COFD_PageObject::Release(block);
    return results;
  }
  for (const pdf_engine::ObjectRef& object : objects) {
    if (!object || !NestedBudgetLeft()) continue;
    if (COFD_PageObject* converted = ConvertObject(*object, document, height, &matrix, overrideArgb, owner)) {
      results.push_back(converted);
      // Pushed together with the result, so sources[i] is the PDF object behind results[i];
      // objects that convert to nothing appear in neither list.
      if (sources) sources->push_back(object.get());
    }
  }
  return results;
}

// Content is first converted in a local space whose origin is the BBox corner and whose height is
// the BBox height, then each result is placed on the page. Blocks become composites that carry the
// placement as boundary and matrix; loose objects have it worked into their own boundary and
// matrix. The form object's clip, alpha and visibility come last and go on every placed object.
std::vector<COFD_PageObject*> COFD_PdfReader::ConvertForm(const pdf_engine::PageObject& object,
                                                          COFD_Document* document, double pageHeight,
                                                          const pdf_engine::Matrix* outer,
                                                          const uint32_t* overrideArgb, bool flatten) {
  std::vector<COFD_PageObject*> results;
  if (!object.form || object.form->bbox.Empty()) return results;
  // A form drawing itself, directly or not, stops at the nesting bound.
  NestingGuard guard(&m_nestingDepth);
  if (!guard.Allowed()) return results;
  const pdf_engine::FormInfo& form = *object.form;
  // The form's objects are in form space and its matrix already rides on
  // the object's; the BBox is taken in that same space.
  const pdf_engine::Rect& bbox = form.bbox;
  const double w0 = bbox.Width(), h0 = bbox.Height();
  // Moves the BBox's lower left corner to the origin: a BBox starting at (-10, 5) gives a shift of
  // (10, -5).
  const pdf_engine::Matrix shift = {1, 0, 0, 1, -bbox.left, -bbox.bottom};
  const bool forceBlock = bbox.left < 0 || bbox.bottom < 0;
  // Objects placed one by one keep their own PDF object, whose clip is made
  // again once the object sits on the page.
  std::vector<const pdf_engine::PageObject*> sources;
  std::vector<COFD_PageObject*> content =
      ConvertFormContent(form.objects, &form, document, h0, shift, overrideArgb, forceBlock, flatten, &sources);
  if (content.empty()) return results;

  const pdf_engine::Matrix f = pdf_engine::Concat(object.matrix, OrIdentity(outer));
  const pdf_engine::Rect i = pdf_engine::TransformRect(f, bbox);
  const CCA_RectF j = ToRectF(i.left, pageHeight - i.top, i.right, pageHeight - i.bottom);
  // The linear part of f for y down: flipping y on both sides negates b and c and leaves a and d.
  // The position is carried by j, so the translation starts at zero and is set only for rotated
  // forms.
  CCA_Matrix n(static_cast<float>(f.a), static_cast<float>(-f.b), static_cast<float>(-f.c), static_cast<float>(f.d),
               0, 0);
  if (IsRotated(f)) {
    const double theta = RotationDegrees(f), g = theta * kPi / 180;
    const double bw = j.Width(), bh = j.Height();
    const double w1 = n.TransformDistance(static_cast<float>(w0));
    const double h1 = n.TransformDistance(static_cast<float>(h0));
    double tx = 0, ty = 0;
    // Each range leaves out its lower bound and takes in its upper one, so 90 belongs to the first
    // branch and 180 to the second.
    const auto within = [&](double low, double high) {
      return theta > low + kAngleTolerance && theta <= high + kAngleTolerance;
    };
    // Turning about the local origin moves part of the content to negative coordinates; tx and ty
    // bring it back inside j. At 90 degrees the cosine is 0, so ty is the whole box height bh.
    if (within(0, 90)) {
      ty = bh - std::cos(g) * h1;
    } else if (within(90, 180)) {
      tx = -std::cos(g) * w1;
      // Tells a half turn from a mirror, both of which read as 180 degrees. With a = d = -1 the
      // content runs upwards and needs bh; with a = -1, d = 1 only x is reversed and ty stays 0.
      ty = (f.a >= 0 || f.d <= 0) ? bh : 0;
    } else if (within(180, 270)) {
      tx = bw;
      ty = -std::cos(g) * h1;
    } else if (within(270, 360)) {
      tx = -std::sin(g) * h1;
    }
    n.e = static_cast<float>(tx);
    n.f = static_cast<float>(ty);
  }

  // False for a block, which comes back as one result with no sources; its objects are left as
  // they were converted.
  const bool paired = sources.size() == content.size();
  for (size_t index = 0; index < content.size(); ++index) {
    COFD_PageObject* item = content[index];
    COFD_PageObject* placed = item;
    if (item->GetType() == OFD_OBJ_BLOCK) {
      COFD_CompositeObject* composite = WrapBlock(document, static_cast<COFD_PageBlock*>(item), w0, h0);
      if (!composite) {
        COFD_PageObject::Release(item);
        continue;
      }
      composite->m_Boundary = j;
      composite->m_CTM = n;
      placed = composite;
    } else {
      // The boundary goes by n; the object's own geometry turns with n's
      // linear part and starts again at its new boundary's corner.
      const CCA_RectF before = item->m_Boundary;
      const CCA_Matrix ctm = item->m_CTM;
      // TransformObject also changes the matrix, which is rebuilt below from the saved copy; what
      // is kept from this call is the moved boundary and the adjusted colours.
      TransformObject(item, n);
      const CCA_Matrix linear(n.a, n.b, n.c, n.d, 0, 0);
      CCA_RectF local = linear.TransformRect(CCA_RectF(0, 0, before.Width(), before.Height()));
      local.Normalize();
      item->m_CTM = ctm;
      item->m_CTM.Concat(linear);
      // A 20 x 10 object turned by 90 degrees covers y from -20 to 0, so this step adds 20 to
      // start again at zero.
      item->m_CTM.Concat(1, 0, 0, 1, -local.left, -local.top);
      item->m_Boundary.Offset(j.left, j.top);
      if (paired) {
        // ApplyClip adds to clips it finds, so the ones made in form space have to go before the
        // object's clip is built anew with f.
        item->SetClips(nullptr);
        ApplyClip(document, *sources[index], item, pageHeight, &f);
        RedoPatternColours(*sources[index], document, item, pageHeight, f);
      }
    }
    // Uses outer and not f, because the form object's own box and clip are not in the form's
    // space. On a loose object this adds to the clip just rebuilt.
    ApplyClip(document, object, placed, pageHeight, outer);
    ApplyAlpha(placed, AlphaByte(object.stroke_alpha), AlphaByte(object.fill_alpha));
    if (object.marked && !object.visible) placed->m_Visible = false;
    results.push_back(placed);
  }
  return results;
}

// Each glyph part is converted at its final place on the page, then taken back through the inverse
// of h into the space of one block. The composite's matrix h puts it in place again when drawn.
// Returns null when no glyph yields anything.
COFD_CompositeObject* COFD_PdfReader::ConvertType3Text(const pdf_engine::PageObject& object,
                                                       COFD_Document* document, double pageHeight,
                                                       const pdf_engine::Matrix* outer) {
  if (!object.text || !object.text->font || !object.text->font->is_type3() || !m_pdfDoc) return nullptr;
  // A glyph procedure showing text in its own font stops at the bound.
  NestingGuard guard(&m_nestingDepth);
  if (!guard.Allowed()) return nullptr;
  const pdf_engine::TextInfo& text = *object.text;
  const pdf_engine::Font& font = *text.font;
  const pdf_engine::Matrix o = OrIdentity(outer);
  const double size = text.font_size;
  // Glyph space to text space: the font matrix first, then the font size, with the horizontal
  // scale on x only.
  const pdf_engine::Matrix g =
      pdf_engine::Concat(font.font_matrix(), pdf_engine::Matrix{size * text.horizontal_scale, 0, 0, size, 0, 0});
  const pdf_engine::Matrix tm = pdf_engine::Concat(object.matrix, o);
  const uint32_t colour = object.fill.present ? StateArgb(object, false) : 0xFF000000u;

  pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);
  // Widens the box on the right by 15 percent of the scaled font size: 1.8 at size 12 with an
  // unscaled matrix. fabs keeps a negative size from narrowing it.
  box.right += std::fabs(0.15 * size * std::hypot(object.matrix.c, object.matrix.d));
  const CCA_RectF boundary = ToRectF(box.left, pageHeight - box.top, box.right, pageHeight - box.bottom);
  const CCA_Matrix h(static_cast<float>(tm.a), static_cast<float>(-tm.b), static_cast<float>(-tm.c),
                     static_cast<float>(tm.d), 0, 0);
  CCA_Matrix hInverse = h;
  hInverse.Invert();

  COFD_PageBlock* block = COFD_PageBlock::Create(document);
  for (const pdf_engine::TextChar& ch : text.chars) {
    if (ch.code < 0 || !NestedBudgetLeft()) continue;
    const pdf_engine::ObjectList glyph = pdf_engine::GlyphObjects(*m_pdfDoc, font, ch.code);
    if (glyph.empty()) continue;
    // Applied left to right: glyph to text space, then the character's offset, then the text
    // matrix and the outer one.
    const pdf_engine::Matrix placed =
        pdf_engine::Concat(pdf_engine::Concat(g, pdf_engine::Matrix{1, 0, 0, 1, ch.x, ch.y}), tm);
    for (const pdf_engine::ObjectRef& part : glyph) {
      if (!part) continue;
      COFD_PageObject* converted = ConvertObject(*part, document, pageHeight, &placed, &colour, nullptr);
      if (!converted) continue;
      // The offset has to come before the inverse, since the boundary's corner is given in page
      // units and h has no translation to undo it.
      converted->m_Boundary.Offset(-boundary.left, -boundary.top);
      TransformObject(converted, hInverse);
      block->AddObject(converted);
    }
  }
  if (block->GetObjectCount() == 0) {
    COFD_PageObject::Release(block);
    return nullptr;
  }
  ClipsToPoints(block);
  // The unit's size is the boundary measured before h, matching the space its parts were taken
  // back to.
  COFD_CompositeObject* composite =
      WrapBlock(document, block, hInverse.TransformDistance(boundary.Width()),
                hInverse.TransformDistance(boundary.Height()));
  if (!composite) {
    COFD_PageObject::Release(block);
    return nullptr;
  }
  composite->m_Boundary = boundary;
  composite->m_CTM = h;
  composite->m_Visible = !object.marked || object.visible;
  ApplyAlpha(composite, AlphaByte(object.stroke_alpha), AlphaByte(object.fill_alpha));
  return composite;
}
