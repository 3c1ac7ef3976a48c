// A page's e-seal signature widget, met by the annotation loop, becomes a
// signature of the document (through the signing library's stand-in) and
// not an annotation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ofd/cofd_annotations.h"
#include "ofd/cofd_signatures.h"
#include "pdf_converted_page.h"
#include "pdf_signature_pdf.h"
#include "pdf_writer.h"

namespace {

class PdfAnnotsSignature : public pdf_test::ConvertedPageTest {
 protected:
  void SetUp() override {
    ConvertedPageTest::SetUp();
    script_ = dir_ + "/script.txt";
    ASSERT_TRUE(pdf_test::WriteFile(script_, "journal = " + dir_ + "/journal.log\n"));
    setenv("PDFTOOL_SCRIPT", script_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PDFTOOL_SCRIPT");
    ConvertedPageTest::TearDown();
  }
  std::string script_;
};

TEST_F(PdfAnnotsSignature, SealWidgetBecomesASignature) {
  const std::string path = dir_ + "/signed.pdf";
  ASSERT_TRUE(pdf_test::WriteFile(path, pdf_test::WriteSignedPdf()));
  ASSERT_TRUE(LoadFirstPage(path));
  COFD_Signatures* signatures = document_->GetOrCreateSignatures();
  ASSERT_TRUE(signatures);
  ASSERT_EQ(signatures->GetCount(), 1);
  EXPECT_EQ(signatures->GetAt(0)->GetStampAnnotCount(), 3);
  // The other widgets stay annotations; the seal widget is not one of them.
  COFD_Annotations* annotations = document_->GetAnnotations();
  ASSERT_TRUE(annotations);
  COFD_PageAnnots* annots = annotations->GetPageAnnots(document_->GetPageID(0));
  ASSERT_TRUE(annots);
  EXPECT_EQ(annots->GetCount(), 3);
}

}  // namespace
