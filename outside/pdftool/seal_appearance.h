// The widget's appearance: the seal picture handed with the parameters
// (JPEG or PNG) drawn over the widget's box.
#pragma once

#include <deque>
#include <string>

#include <Object.h>

#include "pdftool.h"

class XRef;

namespace pdftool {

// A normal-appearance form of width x height points showing the first
// appearance image; null when there is none or it cannot be read. Stream
// bytes are kept in `store`, which must outlive the document's save.
Object SealAppearance(XRef* xref, const PdfSignParams& params, double width, double height,
                      std::deque<std::string>* store);

}  // namespace pdftool
