// The outline tree, walked depth first from the root's /First into a flat
// list. The walk is bounded: a cycle through /First or /Next, a tree deeper
// than kMaxOutlineDepth or longer than kMaxOutlineItems ends early.
#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <set>

#include "pdf/engine/pdf_document_impl.h"

namespace pdf_engine {
namespace {

class OutlineWalk {
 public:
  explicit OutlineWalk(Document::Impl& doc) : doc_(doc) {}

  // The root itself is never an item, even when an item points back to it.
  void MarkSeen(const Object& link) {
    if (link.isRef()) seen_.insert(link.getRef().num);
  }

  void Run(const Object& first, int level) {
    Object link = first.copy();
    while (link.isRef() || link.isDict()) {
      if (out_.size() >= static_cast<size_t>(kMaxOutlineItems)) return;
      if (link.isRef()) {
        if (!seen_.insert(link.getRef().num).second) return;
        link = link.fetch(doc_.doc->getXRef());
        if (!link.isDict()) return;
      }
      Emit(link, level);
      const Object& child = link.dictLookupNF("First");
      if (level + 1 < kMaxOutlineDepth) Run(child, level + 1);
      link = link.dictLookupNF("Next").copy();
    }
  }

  std::vector<OutlineEntry> Take() { return std::move(out_); }

 private:
  void Emit(const Object& item, int level) {
    OutlineEntry entry;
    entry.level = level;
    Object title = item.dictLookup("Title");
    if (title.isString()) entry.title = TextOf(*title.getString());
    Object dest = item.dictLookup("Dest");
    if (!dest.isNull()) entry.has_dest = ResolveDestination(doc_, dest, &entry.dest);
    if (!entry.has_dest) {
      Object action = item.dictLookup("A");
      entry.has_dest = ActionDestination(doc_, action, &entry.dest);
    }
    Object count = item.dictLookup("Count");
    if (count.isInt()) entry.count = count.getInt();
    out_.push_back(std::move(entry));
  }

  Document::Impl& doc_;
  std::set<int> seen_;
  std::vector<OutlineEntry> out_;
};

}  // namespace

std::vector<OutlineEntry> Document::Outlines() const {
  PDFDoc& doc = *impl_->doc;
  XRef* xref = doc.getXRef();
  if (!xref) return {};
  Object catalog = xref->getCatalog();
  if (!catalog.isDict()) return {};
  Object root = catalog.dictLookup("Outlines");
  if (!root.isDict()) return {};
  OutlineWalk walk(*impl_);
  walk.MarkSeen(catalog.dictLookupNF("Outlines"));
  walk.Run(root.dictLookupNF("First"), 0);
  return walk.Take();
}

}  // namespace pdf_engine
