// Stand-ins for the image conversion while it is not built into this
// branch: image objects are left out and there are no tiles to hand out.
// The image conversion's own definitions replace this file.
#include "pdf/pdf_reader.h"

COFD_ImageObject* COFD_PdfReader::ConvertImage(const pdf_engine::PageObject&, COFD_Document*, double,
                                               const pdf_engine::Matrix*, const uint32_t*,
                                               const pdf_engine::FormInfo*) {
  return nullptr;
}

void COFD_PdfReader::FlushTiles(const pdf_engine::Page&, COFD_Document*, const pdf_engine::Matrix&, COFD_Layer*) {}
