#include "imaging/barcode/symbol_names.h"

#include <zbar.h>

namespace mvcam {

const char* SymbolTypeName(int type) {
  // A fixed table rather than zbar_get_symbol_name(): results must not
  // change name when the library adds or renames a type.
  switch (type) {
    case zbar::ZBAR_EAN2: return "EAN-2";
    case zbar::ZBAR_EAN5: return "EAN-5";
    case zbar::ZBAR_EAN8: return "EAN-8";
    case zbar::ZBAR_UPCE: return "UPC-E";
    case zbar::ZBAR_ISBN10: return "ISBN-10";
    case zbar::ZBAR_UPCA: return "UPC-A";
    case zbar::ZBAR_EAN13: return "EAN-13";
    case zbar::ZBAR_ISBN13: return "ISBN-13";
    case zbar::ZBAR_COMPOSITE: return "COMPOSITE";
    case zbar::ZBAR_I25: return "I2/5";
    case zbar::ZBAR_DATABAR: return "DataBar";
    case zbar::ZBAR_DATABAR_EXP: return "DataBar-Exp";
    case zbar::ZBAR_CODABAR: return "Codabar";
    case zbar::ZBAR_CODE39: return "CODE-39";
    case zbar::ZBAR_PDF417: return "PDF417";
    case zbar::ZBAR_QRCODE: return "QR-Code";
    case zbar::ZBAR_CODE93: return "CODE-93";
    case zbar::ZBAR_CODE128: return "CODE-128";
    default: return "UNKNOWN";
  }
}

}  // namespace mvcam
