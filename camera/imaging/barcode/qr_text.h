// The text of a decoded symbol as the result list holds it.
//
// QR codes are decoded with the barcode library's binary output, which
// already does what this system wants of QR text: segments labelled with an
// ECI designator are converted to UTF-8, unlabelled byte and kanji segments
// keep their bytes (GBK text stays GBK, readable in the ANSI code page), and
// FNC1 turns "%%" into '%' and a single '%' into GS (0x1D). What is left to
// do here is the UTF-8 byte-order mark, which the library keeps.
#pragma once

#include <string>

namespace mvcam {

// The symbol's bytes up to the first NUL (a structured-append group with a
// missing code separates its pieces with NUL). For QR codes (`isQr`) a
// leading UTF-8 byte-order mark is dropped.
std::string SymbolText(const char* data, unsigned length, bool isQr);

}  // namespace mvcam
