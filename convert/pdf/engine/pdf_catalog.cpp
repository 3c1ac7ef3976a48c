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
#include <unordered_map>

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

// Every name of a name tree node and its kids, in the order a search
// meets them; a node is never read twice and the depth is bounded.
void IndexNameTree(const Object& node, int depth, std::set<int>& seen,
                   std::unordered_map<std::string, Object>* out) {
  if (!node.isDict() || depth > kMaxNameTreeDepth) return;
  Object names = node.dictLookup("Names");
  if (names.isArray()) {
    for (int i = 0; i + 1 < names.arrayGetLength(); i += 2) {
      Object key = names.arrayGet(i, 0);
      if (key.isString()) out->emplace(key.getString()->toStr(), names.arrayGetNF(i + 1).copy());
    }
  }
  Object kids = node.dictLookup("Kids");
  if (!kids.isArray()) return;
  for (int i = 0; i < kids.arrayGetLength(); ++i) {
    const Object& ref = kids.arrayGetNF(i);
    if (ref.isRef() && !seen.insert(ref.getRef().num).second) continue;
    IndexNameTree(kids.arrayGet(i, 0), depth + 1, seen, out);
  }
}

// A named destination: the catalog's /Dests dictionary, then /Names /Dests.
Object FindNamedDest(Document::Impl& impl, const std::string& name) {
  Object catalog = CatalogDict(*impl.doc);
  if (!catalog.isDict()) return Object(objNull);
  Object dests = catalog.dictLookup("Dests");
  if (dests.isDict()) {
    Object found = dests.dictLookup(name.c_str());
    if (!found.isNull()) return found;
  }
  DestinationIndex& index = impl.destinations;
  if (!index.names_read) {
    index.names_read = true;
    Object names = catalog.dictLookup("Names");
    if (names.isDict()) {
      std::set<int> seen;
      IndexNameTree(names.dictLookup("Dests"), 0, seen, &index.names);
    }
  }
  auto found = index.names.find(name);
  return found == index.names.end() ? Object(objNull) : found->second.copy();
}

// 1-based number of the page object, 0 when it is not a page of the document.
int PageNumberOf(Document::Impl& impl, const Ref& ref) {
  DestinationIndex& index = impl.destinations;
  auto key = [](const Ref& r) { return static_cast<long long>(r.num) << 32 | static_cast<unsigned>(r.gen); };
  if (!index.pages_read) {
    index.pages_read = true;
    Catalog* catalog = impl.doc->getCatalog();
    const int count = catalog ? catalog->getNumPages() : 0;
    for (int i = 1; i <= count; ++i) {
      const Ref* page = catalog->getPageRef(i);
      if (page) index.pages.emplace(key(*page), i);  // the first page of a repeated object wins
    }
  }
  auto found = index.pages.find(key(ref));
  return found == index.pages.end() ? 0 : found->second;
}

void FillFromArray(Document::Impl& impl, const Object& array, Destination* dest) {
  PDFDoc& doc = *impl.doc;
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
      const int number = PageNumberOf(impl, page.getRef());
      if (number > 0) dest->page_index = number - 1;
    } else if (page.isInt() && page.getInt() >= 0 && page.getInt() < doc.getNumPages()) {
      dest->page_index = page.getInt();  // the form of remote destinations
    }
  }
  if (length > 1) dest->zoom_mode = ZoomModeOf(array.arrayGetNF(1));
}

}  // namespace

bool ResolveDestination(Document::Impl& impl, const Object& value, Destination* dest) {
  if (!dest || !impl.doc) return false;
  PDFDoc& doc = *impl.doc;
  Object current = value.copy();
  // A name or a string leads to an array or to a dictionary with /D; a
  // second name is not followed.
  for (int step = 0; step < 3; ++step) {
    if (current.isRef()) current = current.fetch(doc.getXRef());
    if (current.isArray()) {
      FillFromArray(impl, current, dest);
      return true;
    }
    if (current.isName()) current = FindNamedDest(impl, current.getName());
    else if (current.isString()) current = FindNamedDest(impl, current.getString()->toStr());
    else if (current.isDict()) current = current.dictLookup("D");
    else return false;
    if (current.isName() || current.isString()) return false;
  }
  return false;
}

bool ActionDestination(Document::Impl& doc, const Object& action, Destination* dest) {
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
  if (open.isArray()) return ResolveDestination(*impl_, open, dest);
  return ActionDestination(*impl_, open, dest);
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
