// The names under which barcode results are reported, one per symbol type
// the barcode library decodes; "UNKNOWN" for anything else.
#pragma once

namespace mvcam {

// `type` is a zbar_symbol_type_t value.
const char* SymbolTypeName(int type);

}  // namespace mvcam
