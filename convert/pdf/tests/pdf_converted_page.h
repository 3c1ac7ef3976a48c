// A fixture for tests of converted pages: one-page PDFs written to the
// test's folder and loaded through the package, as a viewer loads them.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/cca_context.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "pdf/pdf_reader.h"
#include "pdf_page_fixture.h"
#include "pdf_writer.h"

namespace pdf_test {

class ConvertedPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pdf_engine::InitLibrary(nullptr);
    OFD_SetPdfReaderFactory(&COFD_PdfReader::Create);
  }
  void SetUp() override { CCA_Context::Create(); }
  void TearDown() override {
    page_.reset();
    document_.reset();
    package_.reset();
    CCA_Context::Destroy();
  }

  // Loads the PDF's first page with its content and returns its first
  // layer (null on failure); the page stays until the next load.
  COFD_Layer* LoadFirstPage(const std::string& path) {
    page_.reset();
    document_.reset();
    package_.reset(new COFD_Package);
    if (package_->LoadFile(path.c_str(), nullptr, 0) != 0) return nullptr;
    document_.reset(package_->LoadDocument(0, -1));
    if (!document_) return nullptr;
    page_.reset(document_->LoadPage(0));
    if (!page_ || page_->LoadContent() != 1) return nullptr;
    return page_->GetLayer(0);
  }
  // Writes the one page into the test's folder and converts it.
  COFD_Layer* Convert(const OnePage& spec) {
    const std::string path = dir_ + "/page" + std::to_string(++count_) + ".pdf";
    EXPECT_TRUE(WriteFile(path, OnePagePdf(spec)));
    return LoadFirstPage(path);
  }

  std::string dir_ = ck_test::MakeTempDir("convertedpage");
  int count_ = 0;
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> document_;
  std::unique_ptr<COFD_Page> page_;
};

}  // namespace pdf_test
