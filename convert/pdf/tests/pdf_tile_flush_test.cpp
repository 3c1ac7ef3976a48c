// Merged tiles written into a page: a mosaic offered tile by tile to the
// reader's merger and flushed into a layer comes out one image per row,
// each drawn over its row and holding the row's pixels in page order.
#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_tile_merger.h"
#include "pdf_converted_page.h"
#include "pdf_page_fixture.h"
#include "pdf_writer.h"

namespace {

constexpr double kMm = 25.4 / 72;
constexpr int kRows = 8, kColumns = 8, kSide = 50;

// A 50 x 50 DeviceRGB image of one colour, uncompressed.
std::string FlatImage(unsigned char r, unsigned char g, unsigned char b) {
  std::string data;
  for (int i = 0; i < kSide * kSide; ++i) {
    data += static_cast<char>(r);
    data += static_cast<char>(g);
    data += static_cast<char>(b);
  }
  return pdf_test::StreamObject(
      "/Type /XObject /Subtype /Image /Width 50 /Height 50 "
      "/ColorSpace /DeviceRGB /BitsPerComponent 8",
      data);
}

class TileFlush : public pdf_test::ConvertedPageTest {
 protected:
  // Loads the PDF and opens its OFD page 0; the reader that filled it.
  COFD_PdfReader* Load(const pdf_test::OnePage& plan) {
    const std::string path = dir_ + "/mosaic.pdf";
    EXPECT_TRUE(pdf_test::WriteFile(path, pdf_test::OnePagePdf(plan)));
    package_.reset(new COFD_Package);
    if (package_->LoadFile(path.c_str(), nullptr, 0) != 0) return nullptr;
    document_.reset(package_->LoadDocument(0, -1));
    if (!document_) return nullptr;
    page_.reset(document_->LoadPage(0));
    if (!page_) return nullptr;
    auto found = PdfReaderRegistry().find(document_.get());
    return found == PdfReaderRegistry().end() ? nullptr : found->second;
  }
};

TEST_F(TileFlush, MosaicBecomesOneImagePerRow) {
  // Rows are painted top down; within a row the tiles alternate between a
  // light and a dark stream of the row's colour.
  pdf_test::OnePage plan;
  plan.media_box = "[0 0 400 400]";
  std::string names;
  for (int row = 0; row < kRows; ++row) {
    const unsigned char shade = static_cast<unsigned char>(30 * row);
    plan.extra.push_back(FlatImage(255, shade, 0));
    plan.extra.push_back(FlatImage(0, shade, 255));
    names += "/L" + std::to_string(row) + " " + std::to_string(5 + 2 * row) +
             " 0 R /D" + std::to_string(row) + " " + std::to_string(6 + 2 * row) + " 0 R ";
  }
  plan.resources = "<< /XObject << " + names + ">> >>";
  for (int row = 0; row < kRows; ++row) {
    const int y = 400 - kSide * (row + 1);
    for (int column = 0; column < kColumns; ++column) {
      plan.content += "q 50 0 0 50 " + std::to_string(kSide * column) + " " + std::to_string(y) + " cm /" +
                      (column % 2 ? "D" : "L") + std::to_string(row) + " Do Q ";
    }
  }
  COFD_PdfReader* reader = Load(plan);
  ASSERT_TRUE(reader);
  std::unique_ptr<pdf_engine::Page> pdfPage = pdf_engine::OpenPage(*reader->GetEngineDocument(), 0);
  ASSERT_TRUE(pdfPage);
  ASSERT_EQ(pdfPage->objects.size(), static_cast<size_t>(kRows * kColumns));

  COFD_Layer* layer = COFD_Layer::Create(page_.get());
  page_->AddLayer(layer);
  COFD_PdfTileMerger* merger = reader->GetTileMerger();
  ASSERT_TRUE(merger);
  auto flush = [&] { reader->FlushTiles(*pdfPage, document_.get(), pdfPage->page_matrix, layer); };
  for (const pdf_engine::ObjectRef& object : pdfPage->objects) {
    ASSERT_TRUE(IsTileSizedImage(*object->image->image));
    EXPECT_EQ(merger->OfferImage(*object, nullptr, flush), kTileTaken);
  }
  flush();
  EXPECT_FALSE(merger->HasPendingTiles());
  EXPECT_EQ(merger->CachedBitmapCount(), static_cast<size_t>(2 * kRows));

  ASSERT_EQ(layer->GetObjectCount(), kRows);
  for (int row = 0; row < kRows; ++row) {
    auto* image = static_cast<COFD_ImageObject*>(layer->GetObjectAt(row));
    ASSERT_EQ(image->GetType(), OFD_OBJ_IMAGE);
    const CCA_RectF& b = image->m_Boundary;
    EXPECT_NEAR(b.left, 0, 0.01) << row;
    EXPECT_NEAR(b.right, 400 * kMm, 0.01) << row;
    EXPECT_NEAR(b.top, kSide * row * kMm, 0.01) << row;
    EXPECT_NEAR(b.bottom, kSide * (row + 1) * kMm, 0.01) << row;

    COFD_MultiMedia* media = image->GetResource();
    ASSERT_TRUE(media);
    CCA_Dib* dib = media->GetBitmap(document_.get());
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->GetWidth(), kColumns * kSide);
    ASSERT_EQ(dib->GetHeight(), kSide);
    // Light, dark, light ... from the left (JPEG keeps flat areas close).
    for (int column = 0; column < kColumns; ++column) {
      const uint32_t argb = dib->GetPixel(kSide * column + kSide / 2, kSide / 2);
      const int red = (argb >> 16) & 0xFF, blue = argb & 0xFF;
      if (column % 2) {
        EXPECT_LT(red, 40) << "row " << row << " column " << column;
        EXPECT_GT(blue, 215) << "row " << row << " column " << column;
      } else {
        EXPECT_GT(red, 215) << "row " << row << " column " << column;
        EXPECT_LT(blue, 40) << "row " << row << " column " << column;
      }
    }
  }
}

}  // namespace
