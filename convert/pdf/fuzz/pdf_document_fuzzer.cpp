// Converts untrusted PDF bytes as PdftoOfd does: the reader opens them from
// memory into a new package, builds the document (information, viewer
// preferences, permissions, outlines) and converts up to five pages with
// their content (paths, clips, alpha, optional content, images and glued
// tiles, shadings, pattern colours and cells, forms and Type 3 text, text
// with its fonts and stored font programs, clip text, merged text runs,
// annotations with their appearances, actions and attached files); the
// package is then saved to memory. Seeds: the documents of the
// reader's tests and pages of the conversion corpus (testdata/pdf).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf/pdf_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pdf_engine::InitLibrary(nullptr);
  OFD_SetPdfReaderFactory(&COFD_PdfReader::Create);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  CCA_Context::Create();
  {
    COFD_Package package;
    COFD_PdfReader reader;
    if (reader.LoadMemory(&package, data, static_cast<int>(size), nullptr) == 0) {
      COFD_Document document;
      if (document.LoadDocument(&package, package.GetDocBody(0), -1) == 0) {
        reader.BuildDocument(&document);
        const int pages = document.GetPageCount() < 5 ? document.GetPageCount() : 5;
        for (int i = 0; i < pages; ++i) {
          std::unique_ptr<COFD_Page> page(document.LoadPage(i));
          if (!page) continue;
          reader.ConvertPage(page.get(), i);
          page->LoadContent();
        }
        document.Save();
        package.SaveOfdXml();
        std::unique_ptr<ICA_StreamWriter> out(CA_CreateMemoryStreamWriter());
        package.SaveToStream(out.get());
      }
    }
  }
  CCA_Context::Destroy();
  return 0;
}
