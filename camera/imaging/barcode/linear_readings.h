// Ordering the readings of one picture so that, where the barcode library
// read one linear symbol more than once (a misread over part of its bars
// beside the true reading), the reading a caller of index 0 gets is the
// one that passes its check digit and covers the symbol.
#pragma once

#include <string>
#include <vector>

namespace mvcam {

struct SymbolReading {
  std::string type;  // the type name (SymbolTypeName)
  std::string text;
  // Where the library found it, in picture pixels (inclusive).
  int left = 0, top = 0, right = 0, bottom = 0;
};

// True for the symbol types whose check digit this library can test
// (EAN-8, EAN-13, UPC-A, UPC-E, ISBN-10, ISBN-13) when the text passes it,
// and for every other type, whose checks the barcode library makes itself.
bool PassesCheckDigit(const std::string& type, const std::string& text);

// Moves, among linear readings whose places overlap, the ones that pass
// their check digit before the ones that do not, and of those the wider
// first. Readings that overlap nothing keep their order.
void PutBestLinearReadingsFirst(std::vector<SymbolReading>& readings);

}  // namespace mvcam
