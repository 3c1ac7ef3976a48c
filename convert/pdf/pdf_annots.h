// Helpers of the annotation conversion that need no reader: the kind of
// OFD annotation a PDF subtype becomes, and the PDF flags read as OFD
// annotation flags.
#pragma once

#include <string>

class COFD_Annot;

struct PdfAnnotKind {
  int type = 0;          // OFD annotation type; 0 drops the annotation
  std::string subtype;   // empty: the default
};

PdfAnnotKind PdfAnnotKindOf(const std::string& subtype);

// Visible, Print, NoZoom, NoRotate and ReadOnly from the PDF flags.
void PdfApplyAnnotFlags(int flags, COFD_Annot* annot);
