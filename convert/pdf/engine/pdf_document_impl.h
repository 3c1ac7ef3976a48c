// The engine's inside of a Document, shared by the files that answer the
// document-level questions. Included only inside this folder.
#pragma once

#include <GfxFont.h>
#include <PDFDoc.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

// The name tree of destinations and the page objects, each read once on
// first use: a manual links to its named destinations thousands of times,
// and searching the tree and the page list for every link made the cost
// grow with the square of their number.
struct DestinationIndex {
  bool names_read = false;
  std::unordered_map<std::string, Object> names;  // /Names /Dests, first entry of a name wins
  bool pages_read = false;
  std::unordered_map<long long, int> pages;  // page object (number, generation) to index
};

struct Document::Impl {
  std::vector<char> bytes;  // backing store of a memory document
  std::unique_ptr<PDFDoc> doc;
  // Fonts held by reference, made once for the whole document: every page
  // naming the same font object shares it. Released with the document.
  mutable std::map<std::pair<int, int>, std::shared_ptr<GfxFont>> fonts;
  DestinationIndex destinations;
};

// Text of a PDF text string (PDFDocEncoding or UTF-16 with its mark).
std::wstring TextOf(const GooString& raw);

// Fills *dest from a destination object: an explicit array, a name or a
// string naming one, or a dictionary holding one under /D. False when no
// array is found.
bool ResolveDestination(Document::Impl& doc, const Object& value, Destination* dest);

// The destination of an action dictionary (a GoTo's /D); false otherwise.
bool ActionDestination(Document::Impl& doc, const Object& action, Destination* dest);

}  // namespace pdf_engine
