// The engine's inside of a Document, shared by the files that answer the
// document-level questions. Included only inside this folder.
#pragma once

#include <GfxFont.h>
#include <PDFDoc.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

struct Document::Impl {
  std::vector<char> bytes;  // backing store of a memory document
  std::unique_ptr<PDFDoc> doc;
  // Fonts held by reference, made once for the whole document: every page
  // naming the same font object shares it. Released with the document.
  mutable std::map<std::pair<int, int>, std::shared_ptr<GfxFont>> fonts;
};

// Text of a PDF text string (PDFDocEncoding or UTF-16 with its mark).
std::wstring TextOf(const GooString& raw);

// Fills *dest from a destination object: an explicit array, a name or a
// string naming one, or a dictionary holding one under /D. False when no
// array is found.
bool ResolveDestination(PDFDoc& doc, const Object& value, Destination* dest);

// The destination of an action dictionary (a GoTo's /D); false otherwise.
bool ActionDestination(PDFDoc& doc, const Object& action, Destination* dest);

}  // namespace pdf_engine
