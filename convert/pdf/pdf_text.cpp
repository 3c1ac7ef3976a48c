// PDF text objects as OFD text objects, and the merge of adjacent text runs
// after a page's content is converted.
#include "pdf/pdf_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ca_charset.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_text_object.h"
#include "pdf/engine/pdf_font.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_graph_state.h"
#include "pdf/pdf_reader.h"

using namespace pdf_content;

namespace pdf_text {

double MapDistance(const pdf_engine::Matrix& m, double d) {
  // The translation plays no part. With x and y units of length 2 and 3, a distance of 4 becomes 4
  // * 5 / 2 = 10.
  const double xUnit = std::hypot(m.a, m.b);
  const double yUnit = std::hypot(m.c, m.d);
  return d * (xUnit + yUnit) / 2;
}

namespace {

bool HasPatternOrShading(const COFD_Color* color) {
  return color && (color->GetPattern() || color->GetShading());
}

int SpaceKind(const COFD_Color* color) {
  const COFD_ColorSpace* space = color->GetColorSpace();
  // Colours without a colour space share the kind -1, so two of them can still compare equal.
  return space ? space->GetType() : -1;
}

}  // namespace

bool ReplaceControlCharacters(CCA_WString& text) {
  if (text.IsEmpty()) return false;
  std::u16string units(text.GetCStr(), static_cast<size_t>(text.GetLength()));
  bool replaced = false;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    // The text is checked by UTF-16 unit. Each bad unit is exchanged for exactly one other, so the
    // length stays the same and positions counted in the text remain valid.
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;  // a pair is one character
      continue;
    }
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF || high || low) {
      units[i] = u'\uFFFD';
      replaced = true;
    }
  }
  if (replaced) text = CCA_WString(units.data(), static_cast<int>(units.size()));
  return replaced;
}

bool SameColor(const COFD_Color* a, const COFD_Color* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // Patterns and shadings are not compared by content: two separate objects carrying one count as
  // different even if they would look alike.
  if (HasPatternOrShading(a) || HasPatternOrShading(b)) return false;
  if (SpaceKind(a) != SpaceKind(b) || a->GetAlpha() != b->GetAlpha()) return false;
  for (int k = 0; k < 4; ++k)
    if (a->GetComponent(k) != b->GetComponent(k)) return false;
  return true;
}

bool CanStartTextRun(const COFD_TextObject& text) {
  if (text.GetClips()) return false;
  const CCA_Matrix& m = text.m_CTM;
  // Only upright, unmirrored text starts a run. JoinTextRun demands an equal matrix of the
  // follower, so this holds for the whole run.
  if (!(m.a > 0 && m.d > 0 && m.b == 0 && m.c == 0)) return false;
  if (text.m_Fill && HasPatternOrShading(text.GetFillColor())) return false;
  if (text.m_Stroke && HasPatternOrShading(text.GetStrokeColor())) return false;
  const COFD_TextCodeArray& codes = text.GetTextCodes();
  // JoinTextRun extends codes[0] alone, so the head must have exactly one text code, with at most
  // one glyph map.
  return codes.GetSize() == 1 && codes[0].transforms.GetSize() <= 1;
}

bool JoinTextRun(COFD_TextObject* head, const COFD_TextObject& next) {
  // All the checks come before the first change to head, which is what lets a refused join leave
  // it untouched.
  if (next.GetClips() || next.m_font != head->m_font || next.m_Size != head->m_Size) return false;
  if (!(next.m_CTM == head->m_CTM)) return false;
  if (next.m_Fill != head->m_Fill || next.m_Stroke != head->m_Stroke) return false;
  if (next.m_Fill && !SameColor(next.GetFillColor(), head->GetFillColor())) return false;
  if (next.m_Stroke && !SameColor(next.GetStrokeColor(), head->GetStrokeColor())) return false;
  const COFD_TextCodeArray& nextCodes = next.GetTextCodes();
  if (nextCodes.GetSize() != 1 || nextCodes[0].transforms.GetSize() >= 2) return false;
  const CCA_RectF& hb = head->m_Boundary;
  const CCA_RectF& nb = next.m_Boundary;
  // The gap or overlap between the two boxes may be up to one font size as drawn, while their
  // bottom edges must agree within 0.5. At a drawn size of 12, a box starting 10 after the head's
  // right edge still joins.
  float reach = head->m_CTM.TransformDistance(head->m_Size);
  if (reach < 0) reach = 0.5f;
  if (std::fabs(hb.right - nb.left) > reach || std::fabs(hb.bottom - nb.bottom) > 0.5f) return false;

  CCA_RectF united = hb;
  united.left = std::min(hb.left, nb.left);
  united.top = std::min(hb.top, nb.top);
  united.right = std::max(hb.right, nb.right);
  united.bottom = std::max(hb.bottom, nb.bottom);
  CCA_Matrix inverse = head->m_CTM;
  inverse.Invert();
  // Boundary offsets become distances in the text's own space.
  auto along = [&](float dx, float dy, float* ox, float* oy) {
    // Differences between boxes are mapped, not points, so the translation is left out. Under a
    // scale of 2, an offset of 20 becomes 10.
    CCA_Matrix linear(inverse.a, inverse.b, inverse.c, inverse.d, 0, 0);
    linear.TransformPoint(dx, dy);
    *ox = dx;
    *oy = dy;
  };

  COFD_TextCodeArray codes = head->GetTextCodes();
  COFD_TextCode& code = codes[0];
  // Glyph positions count from the top of the boundary. If the top moves up from 100 to 98, the
  // head's glyphs must move down by 2, mapped to text space, to stay where they are on the page.
  if (hb.top > united.top) {
    float ox = 0, oy = 0;
    along(0, hb.top - united.top, &ox, &oy);
    for (int i = 0; i < code.y.GetSize(); ++i) code.y[i] += oy;
  }
  const COFD_TextCode& add = nextCodes[0];
  const int oldLength = code.text.GetLength();
  float shiftX = 0, unusedY = 0, unusedX = 0, shiftY = 0;
  // The added glyphs counted from their own box and must now count from the joined one. With no
  // scaling, a head starting at 10 and a follower at 30 give a shift of 20, so a glyph at x 0
  // lands at 20.
  along(nb.left - hb.left, 0, &shiftX, &unusedY);
  along(0, nb.top - united.top, &unusedX, &shiftY);
  code.text += add.text;
  for (int i = 0; i < add.x.GetSize(); ++i) code.x.Add(add.x[i] + shiftX);
  for (int i = 0; i < add.y.GetSize(); ++i) code.y.Add(add.y[i] + shiftY);
  if (add.transforms.GetSize() == 1) {
    const COFD_CGTransform& glyphs = add.transforms[0];
    const int last = code.transforms.GetSize() - 1;
    // Two glyph maps can become one only if no characters lie between them: the head's last map
    // must end where its old text ended, and the new map must start at the follower's first
    // character.
    const bool foldable = glyphs.codePosition == 0 && last >= 0 &&
                          code.transforms[last].codePosition + code.transforms[last].codeCount == oldLength;
    if (foldable) {
      COFD_CGTransform& into = code.transforms[last];
      into.codeCount += glyphs.codeCount;
      into.glyphCount += glyphs.glyphCount;
      for (int i = 0; i < glyphs.glyphs.GetSize(); ++i) into.glyphs.Add(glyphs.glyphs[i]);
    } else {
      // Kept as an entry of its own so its characters keep their glyphs.
      COFD_CGTransform moved = glyphs;
      // Positions in the map count characters of the joined text. Behind a head of 5 characters, a
      // map that started at 0 starts at 5.
      moved.codePosition += oldLength;
      code.transforms.Add(moved);
    }
  }
  head->m_Boundary = united;
  // The work was done on a copy of the codes, so they have to be set again to take effect.
  head->SetTextCodes(codes);
  return true;
}

void AddClipTexts(COFD_Document* document, const pdf_engine::PageObject& object, COFD_PageObject* target,
                  double pageHeight, const pdf_engine::Matrix* outer, COFD_Clips* clips) {
  if (!object.clip || object.clip->texts.empty() || !document) return;
  // Clip text needs the fonts of the reader that fills this document.
  auto found = PdfReaderRegistry().find(document);
  if (found == PdfReaderRegistry().end() || !found->second) return;
  COFD_PdfReader* reader = found->second;
  const pdf_engine::Matrix s = {g_pdfPointToMm.a, g_pdfPointToMm.b, g_pdfPointToMm.c,
                                g_pdfPointToMm.d, g_pdfPointToMm.e, g_pdfPointToMm.f};
  const CCA_RectF origin = target->m_Boundary;
  COFD_Clip* current = nullptr;
  for (const pdf_engine::ObjectRef& text : object.clip->texts) {
    if (!text) {
      // The next clip is created when its first area arrives, so a group whose texts were all
      // skipped adds no empty clip.
      current = nullptr;  // the group ends
      continue;
    }
    if (!text->text || !text->text->font || text->text->font->is_type3()) continue;
    // Passing s as the extra matrix brings the text's matrix to millimetres. The boundary comes
    // back in points and is converted separately below.
    COFD_TextObject* area = reader->ConvertText(*text, document, pageHeight, outer, s);
    if (!area) continue;
    CCA_RectF b = area->m_Boundary;
    // The offset is removed while both boxes are still in points; scaling first would mix units.
    b.left -= origin.left;
    b.right -= origin.left;
    b.top -= origin.top;
    b.bottom -= origin.top;
    area->m_Boundary = g_pdfPointToMm.TransformRect(b);
    // The area serves as a shape, so it is filled whatever the text's render mode says. A text
    // that paints nothing, or just an outline, still clips with its full glyphs.
    area->m_Fill = true;
    area->m_Stroke = false;
    area->SetFillColor(COFD_Color::CreateBlack());
    auto* clipArea = new COFD_ClipArea();
    clipArea->SetText(area);
    if (!current) {
      current = new COFD_Clip();
      clips->AddClip(current);
    }
    current->AddArea(clipArea);
  }
}

}  // namespace pdf_text

using namespace pdf_text;

COFD_TextObject* COFD_PdfReader::ConvertText(const pdf_engine::PageObject& object, COFD_Document* document,
                                             double pageHeight, const pdf_engine::Matrix* outer,
                                             const pdf_engine::Matrix& extra) {
  // Returns a new object whose boundary is in points with y running down from the page top, or
  // null when the font has no resource. Clip and alpha are left to the caller.
  if (!object.text || !object.text->font || !document) return nullptr;
  const pdf_engine::TextInfo& info = *object.text;
  const pdf_engine::Font& font = *info.font;
  PdfFontEntry* entry = GetFontResource(info.font);
  if (!entry || !entry->resource) return nullptr;

  const pdf_engine::Matrix o = OrIdentity(outer);
  const pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);
  pdf_engine::Matrix tm = object.matrix;
  const double e = std::fabs(0.15 * info.font_size * std::hypot(tm.c, tm.d));
  // The start point is saved before the outer matrix is joined into tm, because it is mapped by
  // that matrix on its own further down.
  const double textX0 = tm.e, textY0 = tm.f;
  tm = pdf_engine::Concat(tm, o);

  COFD_TextObject* target = COFD_TextObject::Create(document);
  if (!target) return nullptr;
  // PDF measures y upwards, the boundary downwards. On a page 800 high, a box from 690 to 700 gets
  // the top 100 and the bottom 110.
  target->m_Boundary = CCA_RectF(static_cast<float>(box.left), static_cast<float>(pageHeight - box.top),
                                 static_cast<float>(box.right + e), static_cast<float>(pageHeight - box.bottom));
  // Negating b and c carries the downward y axis into the matrix, so a quarter turn {0, 1, -1, 0}
  // becomes {0, -1, 1, 0}. The translation is dropped because the boundary and the glyph positions
  // place the text.
  const pdf_engine::Matrix turned = pdf_engine::Concat({tm.a, -tm.b, -tm.c, tm.d, 0, 0}, extra);
  target->m_CTM = ToCca(turned);
  target->m_font = entry->resource;
  target->m_Size = static_cast<float>(info.font_size);

  const int mode = info.render_mode;
  // These are the PDF text render modes: 2 and 6 both fill and stroke, while 3 and 7 do neither.
  // The object is still made for those two, with both flags off.
  const bool fill = mode == 0 || mode == 4 || mode == 2 || mode == 6;
  const bool stroke = mode == 1 || mode == 5 || mode == 2 || mode == 6;
  target->m_Fill = fill;
  target->m_Stroke = stroke;
  // A pattern colour's shading or cell is placed on the text's box.
  if (fill) target->SetFillColor(MakePaintColour(object, document, pageHeight, false, outer));
  if (stroke) {
    // The line width is in user space; the text's own space is TM's.
    pdf_engine::Matrix device = pdf_engine::TextDeviceMatrix(info), inverseDevice;
    pdf_engine::Matrix toText = tm;
    if (pdf_engine::Invert(device, &inverseDevice)) toText = pdf_engine::Concat(inverseDevice, tm);
    pdf_engine::Matrix back;
    double width = object.line.width;
    // The width goes through the inverse of the text matrix because drawing scales it up again:
    // under a scale of 2, a width of 1 is stored as 0.5. A matrix without an inverse leaves the
    // width as it is.
    if (pdf_engine::Invert({toText.a, toText.b, toText.c, toText.d, 0, 0}, &back))
      width = MapDistance(back, width);
    target->m_LineWidth = static_cast<float>(width);
    target->m_MiterLimit = static_cast<float>(object.line.miter_limit);
    target->SetStrokeColor(MakePaintColour(object, document, pageHeight, true, outer));
  }

  // The text's start relative to the boundary's top-left, in text space.
  double px = textX0, py = textY0;
  pdf_engine::TransformPoint(o, &px, &py);
  // Both values are still in PDF direction, so dy is negative for a start below the box top. With
  // the top at 710 and the start at 700, dy is -10, and the negation in the loop puts the glyph 10
  // below the boundary's top.
  double dx = px - box.left, dy = py - box.top;
  const bool identity = tm.a == 1 && tm.b == 0 && tm.c == 0 && tm.d == 1;
  pdf_engine::Matrix inverse;
  if (!identity && pdf_engine::Invert({tm.a, tm.b, tm.c, tm.d, 0, 0}, &inverse))
    pdf_engine::TransformPoint(inverse, &dx, &dy);

  COFD_TextCode code;
  COFD_CGTransform glyphs;
  glyphs.codeCount = 0;
  bool recording = false;
  // Left out when the stored program's own map finds every glyph.
  bool redundant = entry->ownMapMayServe && !KeepRedundantGlyphMaps();
  for (const pdf_engine::TextChar& ch : info.chars) {
    if (ch.code < 0) continue;  // a TJ gap has no position of its own
    std::wstring text;
    if (entry->rawCodes)
      text.push_back(static_cast<wchar_t>(ch.code));
    else
      text = ch.unicode;
    CCA_WString wide = CA_WCharToWide(text.c_str(), static_cast<int>(text.size()));
    // Control characters cannot stand in XML: the text holds U+FFFD in
    // their place and the glyph map draws the code's glyph.
    const bool replaced = ReplaceControlCharacters(wide);
    // Recording starts at the first character that needs its glyph named and then runs to the end,
    // so one map covers an unbroken stretch. If the third character is the first such one after
    // two single-unit characters, codePosition is 2.
    if (!recording && (entry->recordGlyphs || wide.IsEmpty() || replaced)) {
      recording = true;
      glyphs.codePosition = code.text.GetLength();
    }
    // A single character that the font's own map would not draw correctly is enough to keep the
    // glyph map.
    if (redundant && (replaced || !OwnMapDrawsGlyph(entry, ch.code, wide))) redundant = false;
    if (recording) {
      glyphs.glyphs.Add(entry->glyphs ? entry->glyphs->GlyphIndex(ch.code) : 0);
      // Codes count UTF-16 units and glyphs count PDF characters. A ligature glyph standing for
      // "ffi" adds 3 to codeCount and 1 to glyphCount, and a character without text adds 0 and 1.
      glyphs.codeCount += wide.GetLength();
      glyphs.glyphCount += 1;
    }
    code.text += wide;
    code.x.Add(static_cast<float>(ch.x + dx));
    code.y.Add(static_cast<float>(-(ch.y + dy)));
  }
  if (recording && !redundant) code.transforms.Add(glyphs);
  COFD_TextCodeArray codes;
  codes.Add(code);
  target->SetTextCodes(codes);
  return target;
}

COFD_PageObject* COFD_PdfReader::ConvertTextObject(const pdf_engine::PageObject& object, COFD_Document* document,
                                                   double pageHeight, const pdf_engine::Matrix* outer) {
  if (!object.text || !object.text->font) return nullptr;
  // Type 3 glyphs are drawn from their own procedures, clipped inside.
  if (object.text->font->is_type3()) return ConvertType3Text(object, document, pageHeight, outer);
  // The identity as extra matrix keeps the text's matrix at point scale, unlike the clip areas,
  // which are converted to millimetres at once.
  COFD_TextObject* target = ConvertText(object, document, pageHeight, outer, pdf_engine::Matrix());
  if (!target) return nullptr;
  ApplyClip(document, object, target, pageHeight, outer);
  ApplyAlpha(target, AlphaByte(object.stroke_alpha), AlphaByte(object.fill_alpha));
  return target;
}

void COFD_PdfReader::MergeTextRuns(COFD_Page* page) {
  if (!page) return;
  for (int l = 0; l < page->GetLayerCount(); ++l) {
    COFD_Layer* layer = page->GetLayer(l);
    if (!layer) continue;
    COFD_TextObject* head = nullptr;
    auto endRun = [&] {
      // Setting the codes again lays out the joined glyphs.
      if (head) head->SetTextCodes(COFD_TextCodeArray(head->GetTextCodes()));
      head = nullptr;
    };
    for (int i = 0; i < layer->GetObjectCount();) {
      COFD_PageObject* object = layer->GetObjectAt(i);
      auto* text = object && object->GetType() == OFD_OBJ_TEXT ? static_cast<COFD_TextObject*>(object) : nullptr;
      // JoinTextRun has copied the text and glyphs into head by now, so the joined object can go.
      // Its successor moves to index i, which is why i is not advanced.
      if (head && text && JoinTextRun(head, *text)) {
        layer->RemoveObject(i);
        continue;
      }
      // Any object that does not join ends the run, images and paths included, so text is not
      // moved past something painted between. A text that failed to join may still start the next
      // run.
      endRun();
      if (text && CanStartTextRun(*text)) head = text;
      ++i;
    }
    endRun();
  }
}
