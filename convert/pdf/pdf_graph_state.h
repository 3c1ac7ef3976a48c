// Helpers the page content conversion shares between object kinds: PDF
// colours as OFD colours, engine paths as CCA paths, and the matrices of
// the mapping from PDF user space (y up) to an object's boundary (y down).
#pragma once

#include <cstdint>

#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "pdf/engine/pdf_page.h"

class COFD_Color;

namespace pdf_content {

// A direct colour of the state (0xRRGGBB from the engine), opaque; null when
// the state has none, the engine gave no RGB value, or it is a pattern.
COFD_Color* MakeDirectColor(const pdf_engine::Color& color);
// The alpha byte of a /CA or /ca value: round(alpha x 255), 255 when unset.
int AlphaByte(const std::optional<double>& alpha);

// Copies an engine outline into a CCA path, mapping every point by m.
CCA_Path ToCcaPath(const pdf_engine::Path& path, const pdf_engine::Matrix& m);

CCA_Matrix ToCca(const pdf_engine::Matrix& m);
// m, or the identity for null.
pdf_engine::Matrix OrIdentity(const pdf_engine::Matrix* m);

}  // namespace pdf_content
