// Shading and tiling-pattern facets read from small hand-written pages.
#include "pdf/engine/pdf_shading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/engine/pdf_pattern.h"
#include "pdf_page_fixture.h"

namespace {

using pdf_engine::ObjectList;
using pdf_engine::PageObject;
using pdf_test::OnePage;
using pdf_test::PdfPageTest;
using pdf_test::StreamObject;

// With /N 1 the blend is linear from red to blue, so the middle is half of each.
const char kExponential[] = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
// Red to green up to 0.3, green to blue up to 0.6, then blue to white. Each /Encode pair maps its
// stretch onto 0..1 of the part function.
const char kStitching[] =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >>"
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>"
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 1] /N 1 >> ] >>";

// The name /Sh must match the one the content stream paints in OnlyShading.
std::string ShadingPage(const std::string& shading) {
  return "<< /Shading << /Sh " + shading + " >> >>";
}

// Adds a shortcut to the page fixture for pages that paint one shading and nothing else.
class PdfShadingTest : public PdfPageTest {
 protected:
  // Returns the shading object, or null if the page gave anything other than exactly one shading.
  // The pointer does not own the object and is good only while the page's object list lives, so
  // tests check it for null and use it at once.
  const PageObject* OnlyShading(const std::string& shading) {
    const ObjectList& objects = Objects("/Sh sh", ShadingPage(shading));
    // The size is tested first, so objects[0] is not read on an empty list.
    if (objects.size() != 1 || objects[0]->kind != pdf_engine::kKindShading) return nullptr;
    return objects[0].get();
  }
};

TEST_F(PdfShadingTest, AxialGeometryAndExponentialFunction) {
  const PageObject* obj = OnlyShading("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 20 110 20] "
                                      "/Extend [true false] /Function " + std::string(kExponential) + " >>");
  ASSERT_NE(obj, nullptr);
  pdf_engine::ShadingGeometry geometry;
  ASSERT_TRUE(pdf_engine::DescribeShading(*obj->shading->shading, &geometry));
  EXPECT_EQ(geometry.type, 2);
  EXPECT_TRUE(geometry.has_color_space);
  EXPECT_EQ(geometry.coords, (std::vector<double>{10, 20, 110, 20}));
  // The two flags follow the order of /Extend: before the start point, then past the end point.
  EXPECT_TRUE(geometry.extend0);
  EXPECT_FALSE(geometry.extend1);
  EXPECT_EQ(geometry.function_count, 1);
  EXPECT_EQ(geometry.function.type, 2);
  EXPECT_DOUBLE_EQ(geometry.function.domain0, 0);
  EXPECT_DOUBLE_EQ(geometry.function.domain1, 1);

  std::vector<double> outputs;
  // The return value is the number of outputs, here one for each colour component. They are raw
  // function results until ShadingRgb converts them through the colour space.
  EXPECT_EQ(pdf_engine::EvaluateShading(*obj->shading->shading, 0.5, &outputs), 3);
  double r = 0, g = 0, b = 0;
  ASSERT_TRUE(pdf_engine::ShadingRgb(*obj->shading->shading, outputs, &r, &g, &b));
  EXPECT_NEAR(r, 0.5, 0.01);
  EXPECT_NEAR(g, 0, 0.01);
  EXPECT_NEAR(b, 0.5, 0.01);
}

TEST_F(PdfShadingTest, RadialStitchingGivesInnerBounds) {
  const PageObject* obj = OnlyShading("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] "
                                      "/Function " + std::string(kStitching) + " >>");
  ASSERT_NE(obj, nullptr);
  pdf_engine::ShadingGeometry geometry;
  ASSERT_TRUE(pdf_engine::DescribeShading(*obj->shading->shading, &geometry));
  EXPECT_EQ(geometry.type, 3);
  EXPECT_EQ(geometry.coords, (std::vector<double>{50, 50, 0, 50, 50, 40}));
  // This 3 is the stitching function type; the 3 in geometry.type above is the radial shading
  // type.
  EXPECT_EQ(geometry.function.type, 3);
  EXPECT_EQ(geometry.function.stitched, 3);
  // Only the inner limits are listed. The ends of the range, 0 and 1, are in the domain, so three
  // parts give two bounds.
  ASSERT_EQ(geometry.function.bounds.size(), 2u);
  EXPECT_NEAR(geometry.function.bounds[0], 0.3, 1e-6);
  EXPECT_NEAR(geometry.function.bounds[1], 0.6, 1e-6);
  std::vector<double> outputs;
  // 0.6 is where the second part ends and the third begins. Both are blue there, so the check does
  // not depend on which part takes the limit.
  pdf_engine::EvaluateShading(*obj->shading->shading, 0.6, &outputs);
  double r = 0, g = 0, b = 0;
  ASSERT_TRUE(pdf_engine::ShadingRgb(*obj->shading->shading, outputs, &r, &g, &b));
  EXPECT_NEAR(b, 1, 0.01);
}

TEST_F(PdfShadingTest, FunctionArrayTakesTypeFromItsFirstAndEvaluatesAll) {
  const PageObject* obj = OnlyShading(
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> ] >>");
  ASSERT_NE(obj, nullptr);
  pdf_engine::ShadingGeometry geometry;
  ASSERT_TRUE(pdf_engine::DescribeShading(*obj->shading->shading, &geometry));
  // The count covers the whole array, while geometry.function describes only its first entry.
  EXPECT_EQ(geometry.function_count, 3);
  EXPECT_EQ(geometry.function.type, 2);
  std::vector<double> outputs;
  EXPECT_EQ(pdf_engine::EvaluateShading(*obj->shading->shading, 1, &outputs), 3);
  // At 1 each function returns its /C1, so the three single outputs line up as 1, 0, 0 in array
  // order.
  EXPECT_EQ(outputs, (std::vector<double>{1, 0, 0}));
}

TEST_F(PdfShadingTest, OtherTypesAndMissingCoordsGiveNoGeometry) {
  const PageObject* function_based = OnlyShading(
      "<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>");
  // Both outcomes are accepted: the page may deliver no object for this shading, but if it does,
  // no geometry may be read from it.
  if (function_based) {
    pdf_engine::ShadingGeometry geometry;
    EXPECT_FALSE(pdf_engine::DescribeShading(*function_based->shading->shading, &geometry));
  }
  // Without /Coords an axial shading has no axis, and the page delivers no shading object at all.
  EXPECT_EQ(OnlyShading("<< /ShadingType 2 /ColorSpace /DeviceRGB /Function " + std::string(kExponential) + " >>"),
            nullptr);
}

TEST_F(PdfShadingTest, ShadingPatternGivesItsShadingAndMatrix) {
  const ObjectList& objects =
      Objects("/Pattern cs /P scn 0 0 50 50 re f",
              "<< /Pattern << /P << /PatternType 2 /Matrix [2 0 0 2 5 6] /Shading << /ShadingType 2 "
              "/ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + std::string(kExponential) + " >> >> >> >>");
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(objects[0]->fill.pattern);
  const pdf_engine::Pattern& pattern = *objects[0]->fill.pattern;
  EXPECT_EQ(pattern.type(), 2);
  // The e entry comes from the pattern's /Matrix, since the shading itself has none.
  EXPECT_DOUBLE_EQ(pattern.matrix().e, 5);
  auto shading = pdf_engine::PatternShading(pattern);
  ASSERT_TRUE(shading);
  EXPECT_EQ(shading->type(), 2);
  pdf_engine::TilingPattern tiling;
  // A shading pattern has no cell or steps, so the tiling reader must refuse it.
  EXPECT_FALSE(pdf_engine::DescribeTiling(pattern, &tiling));
}

TEST_F(PdfShadingTest, TilingCellPlacedByPatternAndOuterMatrices) {
  OnePage page;
  page.content = "/Pattern cs /P scn 0 0 200 200 re f";
  page.resources = "<< /Pattern << /P 5 0 R >> >>";
  // The painted square is 4 by 4 in a cell of 10 by 10 with steps of 12 and 14. The sizes differ
  // so that a box, a cell and a step cannot be confused below.
  page.extra.push_back(StreamObject(
      "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 12 /YStep 14 "
      "/Matrix [1 0 0 1 30 40] /Resources << >>",
      "0 0 4 4 re f"));
  const pdf_engine::Page& opened = Open(page);
  ASSERT_EQ(opened.objects.size(), 1u);
  ASSERT_TRUE(opened.objects[0]->fill.pattern);
  const pdf_engine::Pattern& pattern = *opened.objects[0]->fill.pattern;

  pdf_engine::TilingPattern tiling;
  ASSERT_TRUE(pdf_engine::DescribeTiling(pattern, &tiling));
  EXPECT_EQ(tiling.paint_type, 2);
  EXPECT_EQ(tiling.tiling_type, 1);
  EXPECT_DOUBLE_EQ(tiling.x_step, 12);
  EXPECT_DOUBLE_EQ(tiling.y_step, 14);
  EXPECT_DOUBLE_EQ(tiling.bbox.right, 10);
  EXPECT_DOUBLE_EQ(tiling.matrix.f, 40);

  // Outer: a page matrix that flips and moves, as /Rotate would.
  const pdf_engine::Matrix outer = {0, -1, 1, 0, 0, 200};
  const ObjectList placed = pdf_engine::PlacedPatternObjects(*doc_, pattern, outer);
  ASSERT_EQ(placed.size(), 1u);
  // The pattern matrix comes first, then the outer one: x' = y + 40 and y' = 170 - x. The square
  // 0..4 therefore lands at 40..44 by 166..170. In the other order the offsets would differ and
  // the check below would fail.
  const pdf_engine::Matrix p = pdf_engine::Concat(tiling.matrix, outer);
  pdf_engine::Matrix inverse;
  ASSERT_TRUE(pdf_engine::Invert(p, &inverse));
  // Taking the placed box back through the inverse must give the square as written in the cell.
  const pdf_engine::Rect cell = pdf_engine::TransformRect(inverse, placed[0]->box);
  EXPECT_NEAR(cell.left, 0, 1e-6);
  EXPECT_NEAR(cell.bottom, 0, 1e-6);
  EXPECT_NEAR(cell.right, 4, 1e-6);
  EXPECT_NEAR(cell.top, 4, 1e-6);

  const ObjectList own = pdf_engine::PatternObjects(*doc_, pattern);
  ASSERT_EQ(own.size(), 1u);
  // Without an outer matrix the objects stay in the pattern's own space, so the offset of 30 40
  // does not appear.
  EXPECT_NEAR(own[0]->box.right, 4, 1e-6);
}

}  // namespace
