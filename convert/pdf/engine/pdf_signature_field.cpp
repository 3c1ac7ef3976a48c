// Reading a signature widget's field type and its e-seal value dictionary.
#include "pdf/engine/pdf_signature_field.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <set>

#include "pdf/engine/pdf_document_impl.h"

namespace pdf_engine {
namespace {

// A seal file larger than this is not a seal; it is left out.
constexpr size_t kMaxSealDataBytes = 64u << 20;

// Gives the bytes with no text conversion. Another object type gives an empty string, so callers
// that must tell that from an empty value test isString first.
std::string StringBytes(const Object& value) {
  return value.isString() ? value.getString()->toStr() : std::string();
}

// The field type of a widget: its own FT, else the nearest Parent's, the
// walk bounded and stopping at a Parent met before.
std::string FieldType(XRef* xref, const Object& widget) {
  Object current = widget.copy();
  std::set<Ref> seen;
  // The depth limit also ends chains of direct dictionaries, which have no Ref for the seen set to
  // catch.
  for (int depth = 0; depth < kMaxFieldParentDepth && current.isDict(); ++depth) {
    Object type = current.dictLookup("FT");
    if (type.isName()) return type.getName();
    // Looked up without fetching, because the cycle check needs the Ref itself and not the object
    // behind it.
    Object parentRef = current.dictLookupNF("Parent").copy();
    if (parentRef.isRef()) {
      if (!seen.insert(parentRef.getRef()).second) break;
      current = parentRef.fetch(xref);
    } else {
      // A missing Parent arrives here as a null object, so isDict fails and the loop ends.
      current = std::move(parentRef);
    }
  }
  return {};
}

// Appends the decoded bytes block by block, testing the total before each insert. Past the limit
// it empties out and returns false, which ReadValue stores as has_seal_data; a stream that decodes
// to nothing still returns true.
bool DecodeStream(Object& stream, std::vector<uint8_t>* out) {
  Stream* s = stream.getStream();
  if (!s) return false;
  // Rewinds the stream before reading; both exits below close it again.
  s->reset();
  unsigned char block[16384];
  int n;
  while ((n = s->doGetChars(sizeof block, block)) > 0) {
    if (out->size() + static_cast<size_t>(n) > kMaxSealDataBytes) {
      s->close();
      out->clear();
      return false;
    }
    out->insert(out->end(), block, block + n);
  }
  s->close();
  return true;
}

// An element that is not a dictionary still adds an entry, so an entry's index equals its place in
// the array. A member of the wrong type leaves its has_ flag false.
void ReadAnnotationSeals(const Object& seals, SignatureValue* value) {
  if (!seals.isArray()) return;
  for (int i = 0; i < seals.arrayGetLength() && value->annotation_seals.size() < kMaxAnnotationSeals; ++i) {
    Object item = seals.arrayGet(i);
    AnnotationSealEntry entry;
    if (item.isDict()) {
      entry.is_dictionary = true;
      Object page = item.dictLookup("PageRef");
      if (page.isInt()) {
        entry.has_page_ref = true;
        entry.page_ref = page.getInt();
      }
      Object id = item.dictLookup("ID");
      if (id.isInt()) {
        entry.has_id = true;
        entry.id = id.getInt();
      }
      Object boundary = item.dictLookup("Boundary");
      if (boundary.isString()) {
        entry.has_boundary = true;
        entry.boundary = StringBytes(boundary);
      }
    }
    value->annotation_seals.push_back(std::move(entry));
  }
}

void ReadValue(const Object& v, SignatureValue* value) {
  Object contents = v.dictLookup("Contents");
  if (contents.isString()) {
    value->has_contents = true;
    value->contents = StringBytes(contents);
  }
  Object extra = v.dictLookup("ExtraSignInfo");
  if (!extra.isDict()) return;
  value->has_extra_sign_info = true;
  Dict* dict = extra.getDict();
  for (int i = 0; i < dict->getLength(); ++i) {
    Object item = dict->getVal(i);
    // Values of other types are passed over, so a SealData stream or an AnnotationSeals array
    // never lands in texts.
    if (item.isString()) value->texts[dict->getKey(i)] = StringBytes(item);
  }
  Object seal = extra.dictLookup("SealData");
  if (seal.isStream()) value->has_seal_data = DecodeStream(seal, &value->seal_data);
  ReadAnnotationSeals(extra.dictLookup("AnnotationSeals"), value);
}

}  // namespace

bool ReadSignatureField(const Document& doc, int pageIndex, int annotIndex, SignatureField* field) {
  // pageIndex counts from 0 while poppler's getPage counts from 1. All the failure returns come
  // before field is reset, so on false the caller's old contents remain.
  if (!field || pageIndex < 0 || pageIndex >= doc.PageCount() || annotIndex < 0) return false;
  PDFDoc& pdf = *doc.impl().doc;
  ::Page* page = pdf.getPage(pageIndex + 1);
  if (!page) return false;
  Object annots = page->getAnnotsObject();
  if (!annots.isArray() || annotIndex >= annots.arrayGetLength()) return false;
  Object widget = annots.arrayGet(annotIndex);
  if (!widget.isDict()) return false;
  *field = SignatureField();
  field->field_type = FieldType(pdf.getXRef(), widget);
  Object v = widget.dictLookup("V");
  if (v.isDict()) {
    field->value_is_dictionary = true;
    ReadValue(v, &field->value);
  }
  return true;
}

}  // namespace pdf_engine
