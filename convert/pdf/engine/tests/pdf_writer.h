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

// Writes bytes to path; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace pdf_test
