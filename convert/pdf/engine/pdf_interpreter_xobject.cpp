// External objects (images and forms), inline images and shadings.
#include <algorithm>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

namespace {

// Paints external objects, inline images and shadings by turning each into one page object passed
// to Emit. DoXObject looks up a name and sends it to DoImage or DoForm; a form runs its content in
// a nested Interpreter and keeps the resulting objects as its children. InlineImage reads its
// dictionary and bytes from the parser that also feeds the operators, so it must stop exactly
// behind the data. Resource scopes are stored with images and shadings, whose names may be
// resolved later. The rectangle reader here writes its result only when all four entries are
// numbers.
bool ReadRect(const Object& array, Rect* rect) {
  if (!array.isArray() || array.arrayGetLength() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    Object item = array.arrayGet(i);
    if (!item.isNum()) return false;
    v[i] = item.getNum();
  }
  *rect = RectFromCorners(v[0], v[1], v[2], v[3]);
  return true;
}

// Anything but six numbers gives the default matrix, so a bad /Matrix does not stop a form from
// being drawn.
Matrix ReadMatrix(const Object& array) {
  if (!array.isArray() || array.arrayGetLength() != 6) return Matrix();
  double v[6];
  for (int i = 0; i < 6; ++i) {
    Object item = array.arrayGet(i);
    if (!item.isNum()) return Matrix();
    v[i] = item.getNum();
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Zero counts as white space in PDF, next to the usual characters; EOF does not.
bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

}  // namespace

void Interpreter::DoXObject(const Object& name) {
  Object xobj = res_->lookupXObject(name.getName());
  if (!xobj.isStream()) {
    Trace(std::string("external object '") + name.getName() + "' not found");
    return;
  }
  // The lookup above follows the reference; this one keeps it, since the object number and the
  // check for forms that draw themselves depend on it.
  Object ref = res_->lookupXObjectNF(name.getName());
  Dict* dict = xobj.streamGetDict();
  Object subtype = dict->lookup("Subtype");

  // /OC on the object hides it (and a form's whole content) like a mark.
  Object oc = dict->lookupNF("OC").copy();
  // The marks apply to this one object, so both values are put back at the end. A hidden object is
  // still processed, with the flag set, and a visible one does not clear a flag set further out.
  bool saved_hidden = hidden_base_, saved_marked = marked_base_;
  if (!oc.isNull()) {
    marked_base_ = true;
    if (!OcVisible(oc)) hidden_base_ = true;
  }
  if (subtype.isName("Image"))
    DoImage(std::move(xobj), std::move(ref));
  else if (subtype.isName("Form"))
    DoForm(xobj, ref);
  hidden_base_ = saved_hidden;
  marked_base_ = saved_marked;
}

void Interpreter::DoImage(Object stream, Object ref) {
  auto impl = std::make_unique<Image::Impl>();
  // The dictionary must be copied before the next line moves the stream away.
  impl->dict = stream.getStream()->getDictObject()->copy();
  impl->stream = std::move(stream);
  impl->object_number = ref.isRef() ? ref.getRefNum() : -1;
  impl->scope = scope_;
  auto obj = NewObject(kKindImage);
  // An image fills the unit square, so its box is that square under the current matrix: a scale of
  // 200 by 100 gives a box of that size.
  obj->box = TransformRect(state_.ctm, {0, 0, 1, 1});
  obj->image = std::make_unique<ImageInfo>();
  obj->image->image = std::make_shared<const Image>(std::move(impl));
  Emit(std::move(obj));
}

void Interpreter::DoForm(const Object& stream, const Object& ref) {
  if (ref.isRef()) {
    Ref r = ref.getRef();
    // The chain lists the forms now being drawn, from the outermost in. A form that draws itself
    // through another one is found too, while the same form used twice side by side is allowed.
    for (const Ref& seen : form_chain_) {
      if (seen == r) {
        Trace("form " + std::to_string(r.num) + " draws itself: skipped");
        return;
      }
    }
  }
  // Bounds the recursion for long chains of different forms and for forms without a reference,
  // which the chain cannot recognise.
  if (depth_ + 1 > run_.limits.max_depth) {
    Trace("forms nested deeper than " + std::to_string(run_.limits.max_depth) +
          ": skipped");
    return;
  }
  Dict* dict = stream.streamGetDict();
  Rect bbox;
  if (!ReadRect(dict->lookup("BBox"), &bbox)) {
    Trace("form without a usable /BBox: skipped");
    return;
  }
  Matrix form_matrix = ReadMatrix(dict->lookup("Matrix"));

  Object resources = dict->lookup("Resources");
  // A form with its own resources gets a new scope whose parent is the current one; a form without
  // them shares the current scope.
  std::shared_ptr<ResourceScope> scope =
      resources.isDict()
          ? std::make_shared<ResourceScope>(run_.xref, resources, scope_)
          : scope_;

  // The content starts with the painting state at Do, in form space, clipped
  // to the BBox. Transparency stays with the form object, not its content.
  GraphicsState initial = state_;
  // Children are placed in form space; the form object carries the matrix that takes them to the
  // space outside. Leaving the outer matrix here would apply it twice.
  initial.ctm = Matrix();
  initial.fill_alpha.reset();
  initial.stroke_alpha.reset();
  initial.blend_mode.clear();
  initial.soft_mask = false;
  Path box_path;
  box_path.AppendRect(bbox.left, bbox.bottom, bbox.Width(), bbox.Height());
  // A fresh clip replaces the inherited one, which is expressed in the outer space and has no
  // meaning in form space.
  auto clip = std::make_shared<Clip>();
  clip->paths.push_back({box_path, kFillWinding});
  initial.clip = std::move(clip);

  // Copied, not extended in place, so that this form is out of the list again once it has been
  // drawn.
  std::vector<Ref> chain = form_chain_;
  if (ref.isRef()) chain.push_back(ref.getRef());
  auto info = std::make_unique<FormInfo>();
  info->object_number = ref.isRef() ? ref.getRefNum() : -1;
  info->bbox = bbox;
  info->form_matrix = form_matrix;
  // The nested run starts with this level's hidden and marked state, so its content inherits what
  // surrounds the form.
  Interpreter nested(run_, scope, initial, bbox, depth_ + 1, std::move(chain),
                     Hidden(), marked_base_ || !marks_.empty());
  Object content = stream.copy();
  nested.Run(&content, &info->objects);
  // A stop inside the form also ends the stream that drew it.
  if (nested.stopped_) stopped_ = true;

  Rect extent;
  bool any = false;
  for (const ObjectRef& child : info->objects) {
    extent = any ? Union(extent, child->box) : child->box;
    any = true;
  }
  // The children's boxes are cut to the BBox; a form with no children takes the whole BBox. Both
  // are in form space, so the transform below comes last.
  extent = any ? Intersect(extent, bbox) : bbox;
  auto obj = NewObject(kKindForm);
  obj->matrix = Concat(form_matrix, state_.ctm);
  obj->box = TransformRect(obj->matrix, extent);
  obj->form = std::move(info);
  Emit(std::move(obj));
}

void Interpreter::InlineImage() {
  Object dict(new Dict(run_.xref));
  Object token = parser_->getObj();
  // Keys that are not names are passed over. A value that ends the input leaves a token other than
  // ID, which leads to the exit below.
  while (!token.isCmd("ID") && !token.isEOF() && !token.isError()) {
    if (token.isName()) {
      std::string key = token.getName();
      Object value = parser_->getObj();
      if (value.isEOF() || value.isError()) break;
      dict.dictAdd(key.c_str(), std::move(value));
    }
    token = parser_->getObj();
  }
  Stream* str = parser_->getStream();
  if (!token.isCmd("ID") || !str) {
    Trace("inline image without data: skipped");
    stopped_ = true;  // the rest of the stream cannot be told from the data
    return;
  }

  auto impl = std::make_unique<Image::Impl>();
  impl->dict = std::move(dict);
  impl->scope = scope_;
  // Wrapped in an Image so that its own accessors for filters, size and mask can be used before
  // the data is known.
  Image probe_image(std::move(impl));  // to ask the dictionary
  size_t limit = run_.limits.max_stream_bytes;

  // The data ends where its declared or computed length says, else before
  // the first EI between white space.
  long known = -1;
  // The short key is tried first, then the long one. A usable length takes precedence over the
  // computed one.
  Object length = probe_image.impl().dict.dictLookup("L");
  if (!length.isNum()) length = probe_image.impl().dict.dictLookup("Length");
  if (length.isNum() && length.getNum() >= 0) {
    known = static_cast<long>(length.getNum());
  } else if (probe_image.filters().empty()) {
    int comps = 0;
    if (probe_image.is_mask()) {
      comps = 1;
    } else {
      Object cs = probe_image.impl().dict.dictLookup("ColorSpace");
      if (cs.isNull()) cs = probe_image.impl().dict.dictLookup("CS");
      // An array is taken as one component per sample, as in an indexed space.
      if (cs.isName("G") || cs.isName("DeviceGray") || cs.isArray())
        comps = 1;
      else if (cs.isName("RGB") || cs.isName("DeviceRGB"))
        comps = 3;
      else if (cs.isName("CMYK") || cs.isName("DeviceCMYK"))
        comps = 4;
      else if (cs.isName()) {
        Object named = res_->lookupColorSpace(cs.getName());
        std::unique_ptr<GfxColorSpace> space(
            GfxColorSpace::parse(res_, named.isNull() ? &cs : &named, nullptr,
                                 run_.scratch_state.get()));
        if (space) comps = space->getNComps();
      }
    }
    int bits = probe_image.is_mask() ? 1 : probe_image.bits_per_component();
    long w = probe_image.width(), h = probe_image.height();
    // Rows are padded to whole bytes: 10 pixels of RGB at 8 bits take 30 bytes, and a mask 10
    // pixels wide takes 2 bytes a row. Sizes that are not positive, or reach 1048576, leave the
    // length unknown and the search takes over.
    if (comps > 0 && bits > 0 && w > 0 && h > 0 && w < (1L << 20) &&
        h < (1L << 20))
      known = (w * comps * bits + 7) / 8 * h;
  }

  std::string data;
  bool cut = false;
  if (known >= 0) {
    // Bytes past the limit are still read but not stored, so that the parser goes on behind the
    // image and not inside it.
    for (long i = 0; i < known; ++i) {
      int c = str->getChar();
      if (c == EOF) break;
      if (data.size() < limit)
        data.push_back(static_cast<char>(c));
      else
        cut = true;
    }
    // white space, then EI
    int c = str->getChar();
    while (c != EOF && IsSpace(c)) c = str->getChar();
    if (c == 'E') c = str->getChar();
    if (c != 'I' && c != EOF) known = -1;  // fall back to searching
  }
  if (known < 0) {
    // Search for white space, E, I, then white space or the end.
    std::string last;  // the last three bytes read
    size_t seen = 0;
    for (int c = str->getChar(); c != EOF; c = str->getChar()) {
      ++seen;
      last.push_back(static_cast<char>(c));
      if (last.size() > 3) last.erase(0, 1);
      if (data.size() < limit)
        data.push_back(static_cast<char>(c));
      else
        cut = true;
      size_t n = last.size();
      // The two letters alone are not enough, since they can occur in binary data. White space
      // must stand before them, unless they are the very first two bytes and the image is empty.
      bool at_ei = n >= 2 && last[n - 1] == 'I' && last[n - 2] == 'E' &&
                   (seen == 2 || (n == 3 && IsSpace(last[0])));
      if (!at_ei) continue;
      // Looks at the next byte without taking it, so the parser still finds it. Any byte other
      // than white space means that the letters were part of the data.
      int next = str->lookChar();
      if (next != EOF && !IsSpace(next)) continue;
      // Removes the marker that was stored with the data: the white space, E and I, or just the
      // two letters when the image is empty.
      size_t drop = std::min<size_t>(seen == 2 ? 2 : 3, data.size());
      if (!cut) data.resize(data.size() - drop);
      break;
    }
  }
  if (cut)
    Trace("inline image longer than " + std::to_string(limit) +
          " bytes: cut short");

  auto image = std::make_unique<Image::Impl>();
  image->dict = probe_image.impl().dict.copy();
  image->scope = scope_;
  // The bytes are kept in the image itself, because an inline image has no stream object to read
  // again later.
  image->inline_data = std::move(data);
  auto obj = NewObject(kKindImage);
  obj->box = TransformRect(state_.ctm, {0, 0, 1, 1});
  obj->image = std::make_unique<ImageInfo>();
  obj->image->image = std::make_shared<const Image>(std::move(image));
  Emit(std::move(obj));
}

void Interpreter::PaintShading(const Object& name) {
  GfxShading* shading =
      res_->lookupShading(name.getName(), nullptr, run_.scratch_state.get());
  if (!shading) {
    Trace(std::string("shading '") + name.getName() + "' not usable");
    return;
  }
  auto impl = std::make_unique<Shading::Impl>();
  // Ownership passes to the handle before the box is asked for, so the shading is freed with its
  // last user.
  impl->shading.reset(shading);
  impl->scope = scope_;
  auto handle = std::make_shared<const Shading>(std::move(impl));
  // sh paints the whole clip; its own BBox narrows that.
  Rect box = ClipBounds();
  Rect own;
  // The shading's own box is in user space and must be transformed before it is intersected with
  // the clip bounds.
  if (handle->bbox(&own)) box = Intersect(box, TransformRect(state_.ctm, own));
  auto obj = NewObject(kKindShading);
  obj->box = box;
  obj->shading = std::make_unique<ShadingInfo>();
  obj->shading->shading = std::move(handle);
  Emit(std::move(obj));
}

}  // namespace pdf_engine
