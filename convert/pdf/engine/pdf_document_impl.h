// The engine's inside of a Document, shared by the files that answer the
// document-level questions. Included only inside this folder.
#pragma once

#include <PDFDoc.h>

#include <memory>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

struct Document::Impl {
  std::vector<char> bytes;  // backing store of a memory document
  std::unique_ptr<PDFDoc> doc;
};

}  // namespace pdf_engine
