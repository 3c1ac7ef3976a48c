// The opaque handles of the page level and the helpers the interpreter
// shares: resource scopes, content reading, the trace.
#include <Error.h>

#include <map>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Takes the same road as poppler's own messages, through RouteMessage to the sink; position -1
// keeps the brackets out. The line is passed as an argument, not as the format, so braces inside
// it are not read as placeholders.
void Trace(const std::string& line) {
  error(errSyntaxWarning, -1, "{0:s}", line.c_str());
}

ResourceScope::ResourceScope(XRef* xref, const Object& dict_obj,
                             std::shared_ptr<ResourceScope> parent_scope)
    : dict(dict_obj.copy()), parent(std::move(parent_scope)) {
  // GfxResources makes every font of its dictionary up front; fonts are
  // made on use instead (LookupFont), so it gets the rest.
  if (dict.isDict()) {
    // The entry is removed from a copy: dict shares its Dict with the caller, and LookupFont still
    // needs the "Font" entry there.
    Dict* rest = dict.getDict()->copy(xref);
    rest->remove("Font");
    without_fonts = Object(rest);
  }
  // A scope without a dictionary still gets a GfxResources, so that lookups pass through it to the
  // parent.
  resources = std::make_unique<GfxResources>(
      xref, without_fonts.isDict() ? without_fonts.getDict() : nullptr,
      parent ? parent->resources.get() : nullptr);
}

std::shared_ptr<GfxFont> ResourceScope::LookupFont(
    const char* name, XRef* xref,
    std::map<std::pair<int, int>, std::shared_ptr<GfxFont>>* shared) {
  // The nearest scope that has the name wins. A scope without a font dictionary or without this
  // entry is passed over, but once an entry is found the search ends there, even if no font can be
  // made from it.
  for (ResourceScope* s = this; s; s = s->parent.get()) {
    if (!s->dict.isDict()) continue;
    Object fonts_ref = s->dict.dictLookupNF("Font").copy();
    Object fonts = s->dict.dictLookup("Font");
    if (!fonts.isDict()) continue;
    Object entry = fonts.dictLookupNF(name).copy();
    if (entry.isNull()) continue;
    if (entry.isRef() && shared) {
      const Ref ref = entry.getRef();
      // Keyed by object, not by resource name: /F1 and /F2 that both refer to 12 0 R get one
      // GfxFont, made under whichever name was asked for first.
      const std::pair<int, int> key{ref.num, ref.gen};
      auto known = shared->find(key);
      if (known != shared->end()) return known->second;
      Object font_dict = entry.fetch(xref);
      if (!font_dict.isDict()) return nullptr;
      std::shared_ptr<GfxFont> font(
          GfxFont::makeFont(xref, name, ref, font_dict.getDict()));
      // A font that fails to load is not stored, so the next request for it tries again.
      if (font && !font->isOk()) font.reset();
      if (font) (*shared)[key] = font;
      return font;
    }
    // Reached by fonts written in place, and by references when the caller passes no shared map.
    // The set is built once per scope and kept for later names.
    if (!s->own_fonts) {
      // Resources of the font entry alone, as written (a reference stays one,
      // so poppler numbers the fonts in place as before).
      Dict* only = new Dict(xref);
      only->add("Font", fonts_ref.copy());
      // The Object takes ownership of the new Dict; it is a member so that the dictionary lives as
      // long as the GfxResources built on it.
      s->own_fonts_dict = Object(only);
      s->own_fonts = std::make_unique<GfxResources>(xref, only, nullptr);
    }
    return s->own_fonts->lookupFont(name);
  }
  return nullptr;
}

// Appends to out, and limit counts what out already holds, so out must not be longer than limit on
// entry. Contents that are neither a stream nor an array add nothing and still return true.
bool ReadContent(Object* contents, size_t limit, std::string* out) {
  std::vector<Object> parts;
  if (contents->isStream()) {
    parts.push_back(contents->copy());
  } else if (contents->isArray()) {
    for (int i = 0; i < contents->arrayGetLength(); ++i) {
      // arrayGet follows references, so the test sees the stream itself; array items of another
      // type are dropped.
      Object part = contents->arrayGet(i);
      if (part.isStream()) parts.push_back(std::move(part));
    }
  }
  unsigned char block[16384];
  for (Object& part : parts) {
    Stream* stream = part.getStream();
    stream->reset();
    int n;
    while ((n = stream->doGetChars(sizeof block, block)) > 0) {
      size_t room = limit - out->size();
      // With limit 20000 and an empty out, a first block of 16384 leaves room for 3616; a second
      // full block is cut to those 3616 bytes and the reading ends. Content that fits exactly is
      // not reported as cut.
      if (static_cast<size_t>(n) > room) {
        out->append(reinterpret_cast<const char*>(block), room);
        stream->close();
        Trace("content longer than " + std::to_string(limit) +
              " bytes: the rest is skipped");
        return false;
      }
      out->append(reinterpret_cast<const char*>(block), n);
    }
    stream->close();
    // Streams of an array join at a token boundary.
    if (out->size() < limit) out->push_back('\n');
  }
  return true;
}

Pattern::Pattern(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Pattern::~Pattern() = default;
int Pattern::type() const { return impl_->pattern->getType(); }
int Pattern::paint_type() const {
  // The type is tested before the cast, as only type 1 is a GfxTilingPattern.
  if (type() != 1) return 0;
  return static_cast<const GfxTilingPattern*>(impl_->pattern.get())
      ->getPaintType();
}
Matrix Pattern::matrix() const {
  const double* m =
      type() == 1 ? static_cast<const GfxTilingPattern*>(impl_->pattern.get())
                        ->getMatrix()
                  : static_cast<const GfxShadingPattern*>(impl_->pattern.get())
                        ->getMatrix();
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

Shading::Shading(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shading::~Shading() = default;
int Shading::type() const { return impl_->shading->getType(); }
// box may be null when the caller only asks whether there is one; it is left untouched on false.
bool Shading::bbox(Rect* box) const {
  if (!impl_->shading->getHasBBox()) return false;
  if (box) {
    impl_->shading->getBBox(&box->left, &box->bottom, &box->right, &box->top);
  }
  return true;
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;
const std::string& Font::base_name() const { return impl_->base_name; }
bool Font::is_type3() const { return impl_->font->getType() == fontType3; }
bool Font::is_cid() const { return impl_->font->isCIDFont(); }
int Font::object_number() const { return impl_->object_number; }
// Compares the poppler fonts, not the handles. This works across pages because LookupFont hands
// out one shared GfxFont per referenced object.
bool Font::same_font(const Font& other) const { return impl_->font == other.impl_->font; }
bool Font::is_embedded() const {
  // Only the yes or no is wanted; the reference of the font program is dropped.
  Ref ref;
  return impl_->font->getEmbeddedFontID(&ref);
}
bool Font::is_vertical() const { return impl_->font->getWMode() == 1; }
Matrix Font::font_matrix() const {
  const double* m = impl_->font->getFontMatrix();
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// An entry of an image dictionary under its full or its inline name.
Object ImageEntry(const Object& dict, const char* full, const char* brief) {
  if (!dict.isDict()) return Object(objNull);
  Object value = dict.dictLookup(full);
  // The full name has precedence; the short one is read only when the full one is absent or null.
  if (value.isNull() && brief) value = dict.dictLookup(brief);
  return value;
}

// Names outside the table, full ones included, come back unchanged.
std::string FullFilterName(const std::string& name) {
  static const std::map<std::string, std::string> brief = {
      {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},
      {"LZW", "LZWDecode"},      {"Fl", "FlateDecode"},
      {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"},
      {"DCT", "DCTDecode"},
  };
  auto it = brief.find(name);
  return it == brief.end() ? name : it->second;
}

namespace {

// A missing or non-numeric entry gives 0, and a real number loses its fraction: 8.7 becomes 8.
int IntEntry(const Object& dict, const char* full, const char* brief) {
  Object value = ImageEntry(dict, full, brief);
  return value.isNum() ? static_cast<int>(value.getNum()) : 0;
}

}  // namespace

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Image::~Image() = default;
int Image::width() const { return IntEntry(impl_->dict, "Width", "W"); }
int Image::height() const { return IntEntry(impl_->dict, "Height", "H"); }
int Image::bits_per_component() const {
  return IntEntry(impl_->dict, "BitsPerComponent", "BPC");
}
bool Image::is_mask() const {
  Object value = ImageEntry(impl_->dict, "ImageMask", "IM");
  return value.isBool() && value.getBool();
}
bool Image::is_inline() const { return !impl_->stream.isStream(); }
int Image::object_number() const { return impl_->object_number; }
const std::string& Image::inline_data() const { return impl_->inline_data; }

// The entry may be one name or an array; array order is kept and items that are not names are
// skipped. [/A85 /Fl] gives ASCII85Decode, then FlateDecode.
std::vector<std::string> Image::filters() const {
  std::vector<std::string> names;
  Object value = ImageEntry(impl_->dict, "Filter", "F");
  if (value.isName()) {
    names.push_back(FullFilterName(value.getName()));
  } else if (value.isArray()) {
    for (int i = 0; i < value.arrayGetLength(); ++i) {
      Object item = value.arrayGet(i);
      if (item.isName()) names.push_back(FullFilterName(item.getName()));
    }
  }
  return names;
}

}  // namespace pdf_engine
