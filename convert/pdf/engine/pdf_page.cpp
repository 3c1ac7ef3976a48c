// Opening a page: its geometry and the run of its content into objects.
#include <Page.h>

#include "pdf/engine/pdf_document_impl.h"
#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

std::unique_ptr<Page> OpenPage(const Document& doc, int index,
                               const Limits& limits) {
  // index counts from 0 while poppler counts pages from 1, so index 0 becomes getPage(1) below.
  if (index < 0 || index >= doc.PageCount()) return nullptr;
  PDFDoc& pdf = *doc.impl().doc;
  ::Page* page = pdf.getPage(index + 1);
  if (!page) return nullptr;

  auto result = std::make_unique<Page>();
  result->index = index;
  doc.GetPageSize(index, &result->size);
  doc.GetPageMatrix(index, &result->page_matrix);
  const PDFRectangle* crop = page->getCropBox();
  // The corners may be stored in any order; the result has left and bottom as the smaller values.
  result->crop_box = RectFromCorners(crop->x1, crop->y1, crop->x2, crop->y2);

  RunContext run;
  run.xref = pdf.getXRef();
  run.ocgs = pdf.getOptContentConfig();
  run.shared_fonts = &doc.impl().fonts;
  run.limits = limits;
  run.scratch_state = std::make_unique<GfxState>(72.0, 72.0, crop, 0, false);
  Object resources = page->getResourceDictObject()->copy();
  auto scope = std::make_shared<ResourceScope>(run.xref, resources, nullptr);
  // The identity matrix keeps the objects in user space, and page_matrix is left for the caller to
  // apply. The page is the outermost list: depth 0, no enclosing forms, neither hidden nor marked.
  Interpreter interpreter(run, scope, InitialState(Matrix()), result->crop_box,
                          0, {}, false, false);
  Object contents = page->getContents();
  interpreter.Run(&contents, &result->objects);
  return result;
}

}  // namespace pdf_engine
