// The page's annotation list: each dictionary's entries, and its normal
// appearance run like a form painted at the identity.
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <string>

#include "pdf/engine/pdf_action_internal.h"
#include "pdf/engine/pdf_annot.h"
#include "pdf/engine/pdf_document_impl.h"
#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {
namespace {

// An element that is not a number becomes 0 instead of being dropped, so later values keep their
// positions and the array length is preserved. Anything but an array gives an empty vector.
std::vector<double> Numbers(const Object& array) {
  std::vector<double> out;
  if (!array.isArray()) return out;
  for (int i = 0; i < array.arrayGetLength(); ++i) {
    Object item = array.arrayGet(i);
    out.push_back(item.isNum() ? item.getNum() : 0.0);
  }
  return out;
}

// Needs exactly four elements, and leaves rect untouched when it returns false.
bool ReadBox(const Object& array, Rect* rect) {
  std::vector<double> v = Numbers(array);
  if (v.size() != 4) return false;
  *rect = RectFromCorners(v[0], v[1], v[2], v[3]);
  return true;
}

// Any length other than six gives a default Matrix, so a malformed entry does not stop the
// appearance from being run.
Matrix ReadFormMatrix(const Object& array) {
  std::vector<double> v = Numbers(array);
  Matrix m;
  if (v.size() == 6) m = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  return m;
}

std::wstring TextEntry(const Object& dict, const char* key) {
  Object value = dict.dictLookup(key);
  return value.isString() ? TextOf(*value.getString()) : std::wstring();
}

// An entry of a field, or of the first ancestor holding it.
Object Inherited(const Object& dict, const char* key) {
  Object node = dict.copy();
  // At most 32 dictionaries are examined, the starting one included, which also ends a /Parent
  // loop. A null value counts as absent and the search moves up.
  for (int depth = 0; depth < kMaxFieldDepth && node.isDict(); ++depth) {
    Object value = node.dictLookup(key);
    if (!value.isNull()) return value;
    node = node.dictLookup("Parent");
  }
  return Object(objNull);
}

// The normal appearance stream: /AP /N, or its /AS state.
Object NormalAppearance(const Object& annot) {
  Object ap = annot.dictLookup("AP");
  if (!ap.isDict()) return Object(objNull);
  Object normal = ap.dictLookup("N");
  if (normal.isStream()) return normal;
  if (!normal.isDict()) return Object(objNull);
  Object state = annot.dictLookup("AS");
  // A dictionary of states without an /AS name selects nothing, so the annotation gets no
  // appearance. With /AS /On, the stream under /On is taken.
  if (!state.isName()) return Object(objNull);
  Object chosen = normal.dictLookup(state.getName());
  // Poppler's Object can be moved but not copied, so the move is required inside the conditional.
  return chosen.isStream() ? std::move(chosen) : Object(objNull);
}

// Runs the appearance stream through an Interpreter and collects its page objects in a FormInfo.
// Takes over the stream object, which must stay alive while dict points into it.
std::unique_ptr<FormInfo> RunAppearance(RunContext& run, const std::shared_ptr<ResourceScope>& page_scope,
                                        Object stream, int object_number) {
  Dict* dict = stream.streamGetDict();
  Rect bbox;
  // The box is needed below both as the clip and as the interpreter's bounds, so without it the
  // result is null and the annotation is kept without an appearance.
  if (!ReadBox(dict->lookup("BBox"), &bbox)) {
    Trace("appearance without a usable /BBox: skipped");
    return nullptr;
  }
  auto info = std::make_unique<FormInfo>();
  info->object_number = object_number;
  info->bbox = bbox;
  // The form matrix is only recorded. The run starts from InitialState(Matrix()), so whoever
  // places the objects must apply this matrix too.
  info->form_matrix = ReadFormMatrix(dict->lookup("Matrix"));
  Object resources = dict->lookup("Resources");
  // The form's own resources get a scope whose parent is the page's. A form without /Resources
  // uses the page scope directly.
  std::shared_ptr<ResourceScope> scope =
      resources.isDict() ? std::make_shared<ResourceScope>(run.xref, resources, page_scope)
                         : page_scope;
  GraphicsState initial = InitialState(Matrix());
  Path box_path;
  box_path.AppendRect(bbox.left, bbox.bottom, bbox.Width(), bbox.Height());
  auto clip = std::make_shared<Clip>();
  clip->paths.push_back({box_path, kFillWinding});
  initial.clip = std::move(clip);
  std::vector<Ref> chain;
  // An appearance written in place has no object number (-1), and the chain then starts empty.
  if (object_number >= 0) chain.push_back(Ref{object_number, 0});
  Interpreter interpreter(run, scope, initial, bbox, 1, std::move(chain), false, false);
  Object content = stream.copy();
  interpreter.Run(&content, &info->objects);
  return info;
}

// /BS and /Border are read independently and both kept. Neither overrides the other here, so the
// choice is left to the user of the Annotation.
void ReadBorder(const Object& annot, Annotation* out) {
  Object bs = annot.dictLookup("BS");
  if (bs.isDict()) {
    out->has_bs = true;
    Object width = bs.dictLookup("W");
    if (width.isNum()) out->bs_width = width.getNum();
    Object style = bs.dictLookup("S");
    // The second test skips an empty name, leaving the style at 0.
    if (style.isName() && style.getName()[0]) out->bs_style = style.getName()[0];
    out->bs_dash = Numbers(bs.dictLookup("D"));
  }
  Object border = annot.dictLookup("Border");
  if (border.isArray()) {
    out->has_border = true;
    // With [0 0 1 [3 2]] this gives 0, 0, 1, 0, since the nested array is not a number. The dash
    // itself, 3 and 2, goes to border_dash below.
    out->border = Numbers(border);
    if (border.arrayGetLength() >= 4) {
      Object dash = border.arrayGet(3);
      if (dash.isArray()) {
        out->border_has_dash = true;
        out->border_dash = Numbers(dash);
      }
    }
  }
}

// Collects the entries of one resolved annotation dictionary. Missing or mistyped entries leave
// the defaults in Annotation, so a damaged annotation is still returned.
Annotation ReadAnnotation(Document::Impl& impl, RunContext& run, const std::shared_ptr<ResourceScope>& scope,
                          const Object& annot, int object_number) {
  PDFDoc& pdf = *impl.doc;
  Annotation out;
  out.object_number = object_number;
  Object subtype = annot.dictLookup("Subtype");
  if (subtype.isName()) out.subtype = subtype.getName();
  out.has_rect = ReadBox(annot.dictLookup("Rect"), &out.rect);
  Object flags = annot.dictLookup("F");
  if (flags.isInt()) out.flags = flags.getInt();
  out.title = TextEntry(annot, "T");
  Object modified = annot.dictLookup("M");
  if (modified.isString()) out.modified = modified.getString()->toStr();
  out.contents = TextEntry(annot, "Contents");
  ReadBorder(annot, &out);
  out.color = Numbers(annot.dictLookup("C"));
  Object fs = annot.dictLookup("FS");
  if (!fs.isNull()) out.has_file = ReadFileSpec(pdf, fs, &out.file);
  // Looked up without following the reference, so that ReadActionChain can record the first
  // action's object number and stop a chain that returns to it.
  const Object& action = annot.dictLookupNF("A");
  if (!action.isNull()) out.actions = ReadActionChain(impl, action);
  Object dest = annot.dictLookup("Dest");
  if (!dest.isNull()) out.has_dest = ResolveDestination(impl, dest, &out.dest);
  // The field type and value may sit on a parent field instead of on the annotation itself, hence
  // the walk up through /Parent.
  Object field_type = Inherited(annot, "FT");
  if (field_type.isName()) out.field_type = field_type.getName();
  Object value = Inherited(annot, "V");
  if (value.isDict()) {
    out.value_is_dict = true;
    out.has_sign_info = !value.dictLookup("ExtraSignInfo").isNull();
  }
  Object ap = annot.dictLookup("AP");
  // NormalAppearance returns a resolved stream, which no longer tells its object number, so /N is
  // read again here as a reference.
  Object normal_ref = ap.isDict() ? ap.dictLookupNF("N").copy() : Object(objNull);
  Object normal = NormalAppearance(annot);
  if (normal.isStream())
    out.appearance = RunAppearance(run, scope, std::move(normal),
                                   normal_ref.isRef() ? normal_ref.getRefNum() : -1);
  return out;
}

}  // namespace

std::vector<Annotation> PageAnnotations(const Document& doc, int index, const Limits& limits) {
  std::vector<Annotation> result;
  if (index < 0 || index >= doc.PageCount()) return result;
  PDFDoc& pdf = *doc.impl().doc;
  ::Page* page = pdf.getPage(index + 1);
  if (!page) return result;
  Object annots = page->getAnnotsObject();
  if (!annots.isArray()) return result;

  // One run context and one page scope serve all the annotations of the page. The scope is the
  // root of the lookup, with no parent.
  RunContext run;
  run.xref = pdf.getXRef();
  run.ocgs = pdf.getOptContentConfig();
  run.limits = limits;
  // A graphics state at 72 dpi over the crop box, without rotation or vertical flip, so one unit
  // is one point.
  run.scratch_state = std::make_unique<GfxState>(72.0, 72.0, page->getCropBox(), 0, false);
  Object resources = page->getResourceDictObject()->copy();
  auto scope = std::make_shared<ResourceScope>(run.xref, resources, nullptr);

  for (int i = 0; i < annots.arrayGetLength(); ++i) {
    // The raw element supplies the object number and the resolved one the contents.
    const Object& ref = annots.arrayGetNF(i);
    Object annot = annots.arrayGet(i);
    if (!annot.isDict()) continue;
    result.push_back(ReadAnnotation(doc.impl(), run, scope, annot, ref.isRef() ? ref.getRefNum() : -1));
    // This is the position in /Annots, not in the result: when the second of three entries is
    // skipped, the two results carry 0 and 2.
    result.back().index = i;
  }
  return result;
}

}  // namespace pdf_engine
