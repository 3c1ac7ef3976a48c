// A one-page PDF whose /Annots hold, in order: an e-seal signature widget
// (field type from its Parent, value with ExtraSignInfo: texts, an
// ASCIIHex-coded SealData "Hello seal", four AnnotationSeals entries of
// which the second is a number), a widget in a Parent cycle, a text field
// and a plain signature field without seal data.
#pragma once

#include <string>

namespace pdf_test {

// extraSignInfo replaces the whole ExtraSignInfo dictionary when given.
std::string WriteSignedPdf(const std::string& extraSignInfo = "");

}  // namespace pdf_test
