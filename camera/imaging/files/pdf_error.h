// The error handler that the PDF writers give libharu.
//
// libharu calls it, then returns an error result from the failing call. The
// handler records the error in the write's own state (its user data), so
// each PDF write on each thread sees only its own errors; the writer checks
// that state after its library calls and fails cleanly, freeing its
// document. Nothing jumps over C++ frames.
#pragma once

#include <hpdf.h>

namespace mvcam {

struct PdfErrorState {
  HPDF_STATUS errorNo = 0;   // the first error the library reported
  HPDF_STATUS detailNo = 0;
  bool Raised() const { return errorNo != 0; }
};

// Prints "ERROR: error_no=%04X, detail_no=%u" and records the first error
// into the PdfErrorState that userData points to (when not null).
void PdfErrorHandler(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData);

}  // namespace mvcam
