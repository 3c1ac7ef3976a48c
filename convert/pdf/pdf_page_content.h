// Where a PDF object lands on its OFD page: boundary and CTM of the object,
// and the matrix that takes its geometry from its own space to the space the
// CTM draws from. Paths and shading objects use it; text and forms follow
// the same scheme with their own matrices.
#pragma once

#include "base/cca_matrix.h"
#include "base/cca_rect_f.h"
#include "pdf/engine/pdf_page.h"

namespace pdf_content {

struct Placement {
  pdf_engine::Rect box;     // the object's box through the outer matrix
  CCA_RectF boundary;       // points, y down from the page top
  CCA_Matrix ctm;           // the object matrix with its y axis turned
  pdf_engine::Matrix geometry;  // object space to what the CTM draws
};

// object: the object's box and matrix in the space of its list; outer: the
// list's space to the displayed page (null: none); pageHeight in points.
Placement PlaceObject(const pdf_engine::Rect& objectBox, const pdf_engine::Matrix& objectMatrix,
                      const pdf_engine::Matrix* outer, double pageHeight);

// Objects whose box is this thin on either axis draw nothing.
bool IsDegenerateBox(const pdf_engine::Rect& box);

}  // namespace pdf_content
