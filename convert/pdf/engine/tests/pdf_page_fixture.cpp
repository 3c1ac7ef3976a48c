/*
 * Turns an OnePage into PDF bytes, loads them from memory and opens page 0, while the engine's
 * trace lines collect in one list shared by the suite. The library is started once per suite; the
 * document and page are replaced at every Open.
 */
#include "pdf_page_fixture.h"

#include "pdf_writer.h"

namespace pdf_test {

std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

std::string OnePagePdf(const OnePage& page) {
  // The order fixes the object numbers that the references 2 0 R, 3 0 R and 4 0 R rely on.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + page.catalog_extra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + page.media_box +
          " /Resources " + page.resources + " /Contents " + page.contents +
          " >>",
      StreamObject("", page.content),
  };
  objects.insert(objects.end(), page.extra.begin(), page.extra.end());
  return WritePdf(objects);
}

void PdfPageTest::SetUpTestSuite() {
  pdf_engine::InitLibrary([](const char* line) { traced().push_back(line); });
}

void PdfPageTest::TearDownTestSuite() { pdf_engine::DestroyLibrary(); }

std::vector<std::string>& PdfPageTest::traced() {
  static std::vector<std::string> lines;
  return lines;
}

bool PdfPageTest::TraceHas(const std::string& words) const {
  for (const std::string& line : traced())
    if (line.find(words) != std::string::npos) return true;
  return false;
}

const pdf_engine::Page& PdfPageTest::Open(const OnePage& page,
                                          const pdf_engine::Limits& limits) {
  // The old page goes before the document it was opened from is replaced.
  page_.reset();
  std::string bytes = OnePagePdf(page);
  int error = -1;
  doc_ =
      pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr, &error);
  EXPECT_TRUE(doc_) << error;
  // Static, so that the reference returned after a failure stays valid.
  static const pdf_engine::Page empty;
  if (!doc_) return empty;
  page_ = pdf_engine::OpenPage(*doc_, 0, limits);
  EXPECT_TRUE(page_);
  return page_ ? *page_ : empty;
}

const pdf_engine::ObjectList& PdfPageTest::Objects(
    const std::string& content, const std::string& resources) {
  OnePage page;
  page.content = content;
  page.resources = resources;
  return Open(page).objects;
}

}  // namespace pdf_test
