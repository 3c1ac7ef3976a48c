// Reading actions and file entries from poppler objects; shared by
// the catalog and annotation facets. Included only inside this folder.
#pragma once

#include <Object.h>
#include <PDFDoc.h>

#include <vector>

#include "pdf/engine/pdf_action.h"
#include "pdf/engine/pdf_document_impl.h"

namespace pdf_engine {

// first and every action its /Next entries reach, breadth first; each
// action dictionary is taken once, at most kMaxChainedActions in all.
std::vector<Action> ReadActionChain(Document::Impl& doc, const Object& first);

// False when value is not a file entry (a dictionary or a string).
bool ReadFileSpec(PDFDoc& doc, const Object& value, FileSpec* file);

}  // namespace pdf_engine
