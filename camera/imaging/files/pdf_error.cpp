/*
 * Prints each libharu error it is given and keeps just the first, since later ones may merely
 * follow from it.
 */
#include "imaging/files/pdf_error.h"

#include <cstdio>

namespace mvcam {

void PdfErrorHandler(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
  std::printf("ERROR: error_no=%04X, detail_no=%u\n", static_cast<unsigned>(errorNo),
              static_cast<unsigned>(detailNo));
  auto* state = static_cast<PdfErrorState*>(userData);
  if (state && !state->Raised()) {
    state->errorNo = errorNo;
    state->detailNo = detailNo;
  }
}

}  // namespace mvcam
