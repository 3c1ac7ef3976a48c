// A fixture for tests of converted pages: one-page PDFs written to the
// test's folder and loaded through the package, as a viewer loads them, and
// where the converted objects land on the page.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
  COFD_Layer* Convert(const OnePage& plan) {
    const std::string path = dir_ + "/page" + std::to_string(++count_) + ".pdf";
    EXPECT_TRUE(WriteFile(path, OnePagePdf(plan)));
    return LoadFirstPage(path);
  }

  std::string dir_ = ck_test::MakeTempDir("convertedpage");
  int count_ = 0;
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> document_;
  std::unique_ptr<COFD_Page> page_;
};

constexpr float kMm = 25.4f / 72;

// Pages made of one content stream, and their objects.
class PageContent : public ConvertedPageTest {
 protected:
  using ConvertedPageTest::Convert;
  COFD_Layer* Convert(const std::string& content, const std::string& resources = "<< >>") {
    OnePage plan;
    plan.content = content;
    plan.resources = resources;
    return Convert(plan);
  }
  // The single object of a page with this content.
  COFD_PageObject* Only(const std::string& content, const std::string& resources = "<< >>") {
    COFD_Layer* layer = Convert(content, resources);
    EXPECT_TRUE(layer);
    if (!layer) return nullptr;
    EXPECT_EQ(layer->GetObjectCount(), 1) << content;
    return layer->GetObjectAt(0);
  }
  // The written element of the page's n-th object.
  ICA_XMLNode* Element(int n) {
    ICA_XMLNode* content = page_->GetPageRoot()->GetChild("Content", 0);
    ICA_XMLNode* layer = content ? content->GetChild("Layer", 0) : nullptr;
    return layer ? layer->GetChild(n) : nullptr;
  }
};

// Where a path point lands on the page, in millimetres from the top-left.
inline CCA_PointF OnPage(const COFD_PageObject* object, const CCA_PointF& p) {
  CCA_Matrix m = object->m_CTM;
  m.Concat(1, 0, 0, 1, object->m_Boundary.left, object->m_Boundary.top);
  return m.TransformPoint(p);
}

// The end points of the path's segments (control points left out).
inline std::vector<CCA_PointF> Corners(const COFD_PathObject* path) {
  std::vector<CCA_PointF> out;
  for (int i = 0; i < path->m_path.GetPointCount(); ++i) {
    const CCA_PathPoint& point = path->m_path.GetPoint(i);
    if (point.Kind() == CA_PATH_MOVE || point.Kind() == CA_PATH_LINE)
      out.push_back(OnPage(path, CCA_PointF(point.x, point.y)));
  }
  return out;
}

// A PDF point (y up on a 200-point page) in page millimetres.
inline CCA_PointF Mm(float x, float y, float height = 200) { return CCA_PointF(x * kMm, (height - y) * kMm); }

inline void ExpectNear(const std::vector<CCA_PointF>& got, const std::vector<CCA_PointF>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 0.01) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 0.01) << what << " point " << i;
  }
}

}  // namespace pdf_test
