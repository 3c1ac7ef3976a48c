// The catalog's document-level entries: viewer preferences, the open
// action, the URI base, and the destinations that links, outline items and
// the open action lead to (named ones looked up in /Dests and the name
// tree).
#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <cstring>
#include <set>
#include <string>

#include "pdf/engine/pdf_document_impl.h"

namespace pdf_engine {
namespace {

constexpr int kMaxNameTreeDepth = 32;

Object CatalogDict(PDFDoc& doc) {
  XRef* xref = doc.getXRef();
  if (!xref) return Object(objNull);
  Object catalog = xref->getCatalog();
  return catalog.isDict() ? std::move(catalog) : Object(objNull);
}

int ZoomModeOf(const Object& name) {
  static const char* const kModes[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
  if (!name.isName()) return 0;
  for (int i = 0; i < 8; ++i)
    if (std::strcmp(name.getName(), kModes[i]) == 0) return i + 1;
  return 0;
}

bool SameKey(const Object& key, const std::string& name) {
  return key.isString() && key.getString()->toStr() == name;
}

// Looks name up in a name tree node; kids are taken only when their
// /Limits admit the name, and a node is never visited twice.
Object FindInNameTree(XRef* xref, const Object& node, const std::string& name, int depth,
                      std::set<int>& seen) {
  if (!node.isDict() || depth > kMaxNameTreeDepth) return Object(objNull);
  Object names = node.dictLookup("Names");
  if (names.isArray()) {
    for (int i = 0; i + 1 < names.arrayGetLength(); i += 2) {
      Object key = names.arrayGet(i, 0);
      if (SameKey(key, name)) return names.arrayGet(i + 1, 0);
    }
  }
  Object kids = node.dictLookup("Kids");
  if (!kids.isArray()) return Object(objNull);
  for (int i = 0; i < kids.arrayGetLength(); ++i) {
    const Object& ref = kids.arrayGetNF(i);
    if (ref.isRef() && !seen.insert(ref.getRef().num).second) continue;
    Object kid = kids.arrayGet(i, 0);
    Object limits = kid.isDict() ? kid.dictLookup("Limits") : Object(objNull);
    if (limits.isArray() && limits.arrayGetLength() >= 2) {
      Object low = limits.arrayGet(0, 0), high = limits.arrayGet(1, 0);
      if (low.isString() && high.isString() &&
          (name < low.getString()->toStr() || name > high.getString()->toStr()))
        continue;
    }
    Object found = FindInNameTree(xref, kid, name, depth + 1, seen);
    if (!found.isNull()) return found;
  }
  return Object(objNull);
}

// A named destination: the catalog's /Dests dictionary, then /Names /Dests.
Object FindNamedDest(PDFDoc& doc, const std::string& name) {
  Object catalog = CatalogDict(doc);
  if (!catalog.isDict()) return Object(objNull);
  Object dests = catalog.dictLookup("Dests");
  if (dests.isDict()) {
    Object found = dests.dictLookup(name.c_str());
    if (!found.isNull()) return found;
  }
  Object names = catalog.dictLookup("Names");
  if (!names.isDict()) return Object(objNull);
  Object tree = names.dictLookup("Dests");
  std::set<int> seen;
  return FindInNameTree(doc.getXRef(), tree, name, 0, seen);
}

void FillFromArray(PDFDoc& doc, const Object& array, Destination* dest) {
  dest->numbers.clear();
  dest->page_index = -1;
  dest->zoom_mode = 0;
  const int length = array.arrayGetLength();
  for (int i = 0; i < length; ++i) {
    const Object& raw = array.arrayGetNF(i);
    dest->numbers.push_back(raw.isNum() ? raw.getNum() : 0.0);
  }
  if (length > 0) {
    const Object& page = array.arrayGetNF(0);
    if (page.isRef()) {
      const int number = doc.findPage(page.getRef());
      if (number > 0) dest->page_index = number - 1;
    } else if (page.isInt() && page.getInt() >= 0 && page.getInt() < doc.getNumPages()) {
      dest->page_index = page.getInt();  // the form of remote destinations
    }
  }
  if (length > 1) dest->zoom_mode = ZoomModeOf(array.arrayGetNF(1));
}

}  // namespace

bool ResolveDestination(PDFDoc& doc, const Object& value, Destination* dest) {
  if (!dest) return false;
  Object current = value.copy();
  // A name or a string leads to an array or to a dictionary with /D; a
  // second name is not followed.
  for (int step = 0; step < 3; ++step) {
    if (current.isRef()) current = current.fetch(doc.getXRef());
    if (current.isArray()) {
      FillFromArray(doc, current, dest);
      return true;
    }
    if (current.isName()) current = FindNamedDest(doc, current.getName());
    else if (current.isString()) current = FindNamedDest(doc, current.getString()->toStr());
    else if (current.isDict()) current = current.dictLookup("D");
    else return false;
    if (current.isName() || current.isString()) return false;
  }
  return false;
}

bool ActionDestination(PDFDoc& doc, const Object& action, Destination* dest) {
  if (!action.isDict()) return false;
  Object kind = action.dictLookup("S");
  if (!kind.isName("GoTo")) return false;
  Object target = action.dictLookup("D");
  return ResolveDestination(doc, target, dest);
}

bool Document::ViewerPreference(const char* key, bool* value) const {
  if (!key || !value) return false;
  Object catalog = CatalogDict(*impl_->doc);
  if (!catalog.isDict()) return false;
  Object prefs = catalog.dictLookup("ViewerPreferences");
  if (!prefs.isDict()) return false;
  Object entry = prefs.dictLookup(key);
  if (!entry.isBool()) return false;
  *value = entry.getBool();
  return true;
}

int Document::OpenAction() const {
  Object catalog = CatalogDict(*impl_->doc);
  if (!catalog.isDict()) return kOpenNone;
  Object open = catalog.dictLookup("OpenAction");
  if (open.isArray()) return kOpenDestination;
  if (open.isDict()) return kOpenAction;
  return kOpenNone;
}

bool Document::GetOpenActionDest(Destination* dest) const {
  Object catalog = CatalogDict(*impl_->doc);
  if (!dest || !catalog.isDict()) return false;
  Object open = catalog.dictLookup("OpenAction");
  if (open.isArray()) return ResolveDestination(*impl_->doc, open, dest);
  return ActionDestination(*impl_->doc, open, dest);
}

std::string Document::UriBase() const {
  Object catalog = CatalogDict(*impl_->doc);
  if (!catalog.isDict()) return {};
  Object uri = catalog.dictLookup("URI");
  if (!uri.isDict()) return {};
  Object base = uri.dictLookup("Base");
  return base.isString() ? base.getString()->toStr() : std::string();
}

}  // namespace pdf_engine
