// Writes small PDFs for the engine's tests: each object's text is given,
// the writer numbers them, adds the cross-reference table and trailer.
#pragma once

#include <string>
#include <vector>

namespace pdf_test {

// objects[i] becomes object i+1; object 1 must be the catalog.
std::string WritePdf(const std::vector<std::string>& objects,
                     const std::string& extra_trailer = "");

struct PageSpec {
  std::string media_box = "[0 0 612 792]";
  std::string crop_box;  // empty: none
  int rotate = 0;
};

// A catalog, a page tree and the given pages with empty content.
std::string WritePages(const std::vector<PageSpec>& pages);

// A whole document: object 1 the catalog (with catalog_extra inside its
// dictionary), 2 the page tree, page i at PageObject(i) followed by its
// empty content, then extra_objects from ExtraObject(pages.size(), 0) on.
struct DocSpec {
  std::vector<PageSpec> pages;
  std::string catalog_extra;
  std::vector<std::string> extra_objects;
  std::string trailer_extra;
};
int PageObject(int index);
int ExtraObject(size_t page_count, int k);
// "N 0 R" for an object number.
std::string Ref(int number);
std::string WriteDocument(const DocSpec& plan);

// A PDF encrypted by a security handler no reader knows ("Acme.Secure").
std::string WriteUnknownHandlerPdf();

// Writes bytes to path; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace pdf_test
