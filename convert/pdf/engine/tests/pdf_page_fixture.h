// One-page PDFs around a hand-written content stream, opened through the
// engine, for the page-level tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/engine/pdf_page.h"

namespace pdf_test {

struct OnePage {
  std::string content;
  std::string resources = "<< >>";
  // Objects 5, 6 ... after catalog (1), pages (2), page (3), content (4).
  std::vector<std::string> extra;
  std::string catalog_extra;  // e.g. "/OCProperties << ... >>"
  std::string media_box = "[0 0 200 200]";
  std::string contents = "4 0 R";  // the page's /Contents
};

// A stream object with the given dictionary entries and data.
std::string StreamObject(const std::string& entries, const std::string& data);

std::string OnePagePdf(const OnePage& page);

class PdfPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { traced().clear(); }

  static std::vector<std::string>& traced();
  bool TraceHas(const std::string& words) const;

  // Opens the page (kept with its document until the next call).
  const pdf_engine::Page& Open(
      const OnePage& page,
      const pdf_engine::Limits& limits = pdf_engine::Limits());
  // The objects of a page with only this content.
  const pdf_engine::ObjectList& Objects(const std::string& content,
                                        const std::string& resources = "<< >>");

  std::unique_ptr<pdf_engine::Document> doc_;
  std::unique_ptr<pdf_engine::Page> page_;
};

}  // namespace pdf_test
