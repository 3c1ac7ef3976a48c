// Text objects: one object per text-showing operator, each character with
// its code and its origin in text space.
#include <GfxFont.h>
#include <goo/GooString.h>

#include <cmath>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Tracks the text position through a text block and turns each string or array shown into one text
// object with a code and an origin per character. BeginText resets the two matrices, NextLine
// moves the start of the line, and the show operators all end in ShowPieces, which reads the
// current state and moves the text matrix past what it drew. Fonts are wrapped once for the run
// and shared through handles. Text drawn in a clipping mode is also gathered in clip_texts_ and
// joins the clip when EndText runs.
void Interpreter::BeginText() {
  in_text_ = true;
  text_matrix_ = Matrix();
  line_matrix_ = Matrix();
  clip_texts_.clear();
}

void Interpreter::EndText() {
  // Text shown in a clipping mode joins the clip once the block ends; its
  // group is closed by a null entry.
  std::shared_ptr<Clip> clip;
  // The extra entry is for the closing null. When no clip comes back, the current clip stays in
  // force and the gathered text is dropped.
  if (!clip_texts_.empty() && (clip = GrowClip(clip_texts_.size() + 1))) {
    clip->texts.insert(clip->texts.end(), clip_texts_.begin(),
                       clip_texts_.end());
    clip->texts.push_back(nullptr);
    state_.clip = std::move(clip);
  }
  clip_texts_.clear();
  in_text_ = false;
}

void Interpreter::NextLine(double tx, double ty) {
  // The offset counts from the start of the current line, not from the pen. After a line starting
  // at x = 50, a move of 10 0 starts at 60 however much text was shown, if the matrix has no
  // scaling.
  line_matrix_ = Concat(Matrix{1, 0, 0, 1, tx, ty}, line_matrix_);
  text_matrix_ = line_matrix_;
}

std::shared_ptr<const Font> Interpreter::FontHandle(
    const std::shared_ptr<GfxFont>& font, const Object* dict) {
  const Ref* id = font->getID();
  // A font with a valid reference is cached by number and generation, any other by its address.
  // The cached handle holds the font, so that address cannot be reused by another font while the
  // entry exists.
  bool by_ref = id && id->num >= 0;
  if (by_ref) {
    auto it = run_.fonts_by_ref.find({id->num, id->gen});
    if (it != run_.fonts_by_ref.end()) return it->second;
  } else {
    auto it = run_.fonts_by_address.find(font.get());
    if (it != run_.fonts_by_address.end()) return it->second;
  }
  auto impl = std::make_unique<Font::Impl>();
  impl->font = font;
  if (font->getName()) impl->base_name = *font->getName();
  impl->object_number = by_ref ? id->num : -1;
  // The dictionary is stored only when the handle is first made; a later call that finds the font
  // in the cache ignores its dict argument.
  if (dict && dict->isDict()) impl->dict = dict->copy();
  auto handle = std::make_shared<const Font>(std::move(impl));
  if (by_ref)
    run_.fonts_by_ref[{id->num, id->gen}] = handle;
  else
    run_.fonts_by_address[font.get()] = handle;
  return handle;
}

void Interpreter::SetFont(const Object& name, double size) {
  std::shared_ptr<GfxFont> font =
      scope_->LookupFont(name.getName(), run_.xref, run_.shared_fonts);
  if (!font) {
    Trace(std::string("font '") + name.getName() + "' not found");
    // The old font is dropped, so text that follows is skipped by ShowPieces instead of being
    // drawn in the wrong font. The size is still stored below.
    state_.font.reset();
  } else {
    // A dictionary written in place is kept: later questions about the
    // font cannot fetch it by reference.
    Object dict;
    // Walks from the innermost scope outwards and stops at the first dictionary found under this
    // name.
    for (const ResourceScope* s = scope_.get(); s && !dict.isDict();
         s = s->parent.get()) {
      if (!s->dict.isDict()) continue;
      Object fonts = s->dict.dictLookup("Font");
      if (fonts.isDict()) dict = fonts.dictLookup(name.getName());
    }
    state_.font = FontHandle(font, &dict);
  }
  state_.font_size = size;
}

void Interpreter::ShowText(const Object& string) { ShowPieces({&string}); }

void Interpreter::ShowTextArray(const Object& array) {
  // The pointers below refer into this vector, so it must be filled completely first; growing it
  // later could move the items.
  std::vector<Object> items;
  for (int i = 0; i < array.arrayGetLength(); ++i)
    items.push_back(array.arrayGet(i));
  std::vector<const Object*> pieces;
  for (const Object& item : items)
    if (item.isString() || item.isNum()) pieces.push_back(&item);
  ShowPieces(pieces);
}

namespace {

// The box a glyph may cover, in text space with the font size and the
// horizontal scaling applied, relative to its origin.
Rect GlyphBox(const GfxFont& font, double size, double hscale, double advance) {
  // A Type 3 font has its own glyph space, so its box goes through the font matrix before size and
  // scaling. An empty box falls through to the general case.
  if (font.getType() == fontType3) {
    const double* b = font.getFontBBox();
    const double* m = font.getFontMatrix();
    Rect r = TransformRect({m[0], m[1], m[2], m[3], m[4], m[5]},
                           {b[0], b[1], b[2], b[3]});
    if (!r.Empty())
      return {r.left * size * hscale, r.bottom * size, r.right * size * hscale,
              r.top * size};
  }
  double ascent = font.getAscent(), descent = font.getDescent();
  // Metrics that give no height are replaced by a box from the baseline up to one font size.
  if (ascent <= descent) ascent = 1, descent = 0;
  // The advance is already scaled by the caller. The min and max keep left below right when it is
  // negative.
  return {std::min(0.0, advance), descent * size, std::max(0.0, advance),
          ascent * size};
}

}  // namespace

void Interpreter::ShowPieces(const std::vector<const Object*>& pieces) {
  if (!state_.font) {
    Trace("text shown without a font: skipped");
    return;
  }
  const GfxFont& font = *state_.font->impl().font;
  const bool vertical = font.getWMode() == 1;
  const double size = state_.font_size;
  const double hscale = state_.horizontal_scale;

  auto info = std::make_unique<TextInfo>();
  double x = 0, y = 0;  // pen in text space
  Rect box;
  bool any_glyph = false;
  for (const Object* piece : pieces) {
    if (piece->isNum()) {
      // Numbers are thousandths of the font size and are subtracted: 120 at size 10 moves the pen
      // back by 1.2.
      double shift = -piece->getNum() / 1000 * size;
      // The code -1 marks an adjustment instead of a character, placed where the pen stood before
      // the shift.
      info->chars.push_back({-1, x, vertical ? y : y + state_.rise});
      if (vertical)
        y += shift;
      else
        x += shift * hscale;
      continue;
    }
    const GooString* s = piece->getString();
    const char* p = s->c_str();
    int left = s->getLength();
    while (left > 0) {
      CharCode code = 0;
      const Unicode* u = nullptr;
      int ulen = 0;
      double dx = 0, dy = 0, ox = 0, oy = 0;
      int n = font.getNextChar(p, left, &code, &u, &ulen, &dx, &dy, &ox, &oy);
      // Without progress the loop would never end, so the rest of this string is left.
      if (n <= 0) break;
      double space = state_.char_space;
      // Word spacing applies to the one-byte code 32 alone, not to a space that is part of a
      // longer code.
      if (n == 1 && *p == ' ') space += state_.word_space;
      TextChar ch;
      ch.code = static_cast<int>(code);
      for (int k = 0; k < ulen && u; ++k)
        if (u[k] != 0) ch.unicode.push_back(static_cast<wchar_t>(u[k]));
      Rect glyph;
      if (vertical) {
        // In vertical writing the font supplies an offset from the pen to the glyph origin, and
        // the pen then moves along y.
        ch.x = x - ox * size;
        ch.y = y - oy * size;
        glyph = {ch.x, ch.y - size, ch.x + size, ch.y};
        y += dy * size + space;
      } else {
        ch.x = x;
        ch.y = y + state_.rise;
        Rect g = GlyphBox(font, size, hscale, dx * size * hscale);
        glyph = {ch.x + g.left, ch.y + g.bottom, ch.x + g.right, ch.y + g.top};
        // Both spacings are scaled along with the width: a width of 0.5 at size 12 with spacing 1
        // and a scale of 0.8 moves the pen by 5.6.
        x += (dx * size + space) * hscale;
      }
      box = any_glyph ? Union(box, glyph) : glyph;
      any_glyph = true;
      info->chars.push_back(ch);
      p += n;
      left -= n;
    }
  }

  // Must come before the next line, which moves the text matrix; the object is placed where the
  // text began.
  Matrix placed = Concat(text_matrix_, state_.ctm);
  text_matrix_ = Concat(Matrix{1, 0, 0, 1, x, y}, text_matrix_);
  // An array of numbers alone still moves the text matrix but makes no object.
  if (!any_glyph) return;

  auto obj = NewObject(kKindText);
  obj->matrix = placed;
  obj->box = TransformRect(placed, box);
  info->font = state_.font;
  info->font_size = size;
  info->render_mode = state_.render_mode;
  info->char_space = state_.char_space;
  info->word_space = state_.word_space;
  info->horizontal_scale = hscale;
  info->rise = state_.rise;
  info->leading = state_.leading;
  const Matrix& ctm = state_.ctm;
  // The translation is left out, so this keeps just the scale, rotation and skew in force.
  info->state_matrix = {ctm.a, ctm.b, ctm.c, ctm.d, 0, 0};
  obj->text = std::move(info);
  // The same object is both drawn and kept for the clip, so the pointer is shared before Emit
  // takes it.
  if (state_.render_mode >= 4 && state_.render_mode <= 7)
    clip_texts_.push_back(obj);
  Emit(std::move(obj));
}

}  // namespace pdf_engine
