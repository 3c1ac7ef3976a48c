// Where the renderer puts upright glyphs: baselines on whole pixels, pen
// positions on quarter pixels, so that a line of text keeps its place to
// within a quarter pixel instead of drifting left by up to a whole one.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/cca_dib.h"
#include "base/raster/cca_device.h"
#include "ofd/cofd_page.h"
#include "render/crf_render_context.h"
#include "../../ofd/tests/ofd_page_util.h"

namespace {

using namespace ofdtest;

const char* kFontRes = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";

class TextPlacement : public PageFixture {
 protected:
  // One text object on a 100 x 100 mm page drawn at one pixel per
  // millimetre, so text positions are device positions.
  std::unique_ptr<CCA_Dib> Render(const std::string& textObject) {
    Open("<ofd:DocumentRes>Res.xml</ofd:DocumentRes>",
         {"<ofd:Area><ofd:PhysicalBox>0 0 100 100</ofd:PhysicalBox></ofd:Area><ofd:Content><ofd:Layer ID=\"11\">" +
          textObject + "</ofd:Layer></ofd:Content>"},
         {{"Doc_0/Res.xml", ResXml(kFontRes)}});
    COFD_Page* page = Load(0);
    if (!page) return nullptr;
    std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
    if (!dib->Create(100, 100, 7)) return nullptr;
    dib->Clear(0xFFFFFFFF);
    CCA_Device device;
    device.Attach(dib.get());
    const CCA_Matrix matrix = page->GetDisplayMatrix(0, 0, 100, 100, 0);
    CRF_RenderContext context;
    context.AppendPage(page, &matrix, true);
    CRF_ProgressiveRender render(page);
    render.Start(&context, &device);
    while (render.Continue()) {
    }
    return dib;
  }

  // An upright "I" whose origin is at (x, y).
  std::unique_ptr<CCA_Dib> RenderI(const std::string& x, const std::string& y, const std::string& attrs = "") {
    return Render("<ofd:TextObject ID=\"20\" Boundary=\"0 0 100 100\" Font=\"7\" Size=\"30\"" + attrs +
                  "><ofd:TextCode X=\"" + x + "\" Y=\"" + y + "\">I</ofd:TextCode></ofd:TextObject>");
  }
};

struct Ink {
  double amount = 0, x = 0, y = 0;  // total darkness and its centre
};

// The ink's amount and centre, weighted by darkness, so that fractions
// of a pixel show in the antialiased edges.
Ink InkOf(const CCA_Dib& dib) {
  Ink ink;
  for (int y = 0; y < dib.GetHeight(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x) {
      const double dark = 255 - static_cast<double>(dib.GetPixel(x, y) & 0xFF);
      ink.amount += dark;
      ink.x += dark * x;
      ink.y += dark * y;
    }
  if (ink.amount > 0) {
    ink.x /= ink.amount;
    ink.y /= ink.amount;
  }
  return ink;
}

TEST_F(TextPlacement, PenPositionsKeepTheirPlaceToAQuarterPixel) {
  auto reference = RenderI("20", "50");
  ASSERT_NE(nullptr, reference);
  const Ink at20 = InkOf(*reference);
  ASSERT_GT(at20.amount, 255 * 20.0);
  const double fractions[] = {0.1, 0.2, 0.3, 0.45, 0.6, 0.7, 0.8, 0.9, 0.99};
  double total = 0;
  for (double fraction : fractions) {
    char x[16];
    std::snprintf(x, sizeof x, "%.2f", 20 + fraction);
    auto dib = RenderI(x, "50");
    ASSERT_NE(nullptr, dib);
    const Ink ink = InkOf(*dib);
    const double error = ink.x - at20.x - fraction;
    // Never to the right of the true place, never a quarter pixel or more
    // to its left.
    EXPECT_LT(error, 0.01) << x;
    EXPECT_GT(error, -0.26) << x;
    EXPECT_NEAR(at20.y, ink.y, 0.01) << x;
    EXPECT_NEAR(at20.amount, ink.amount, at20.amount * 0.01) << x;
    total += error;
  }
  // On average text stands an eighth of a pixel left of its place, as in
  // PDF viewers that place glyphs on quarter pixels.
  EXPECT_NEAR(-0.125, total / (sizeof fractions / sizeof fractions[0]), 0.05);
}

TEST_F(TextPlacement, PenPositionsAHairBeforeAGridLineAreOnIt) {
  auto on = RenderI("20.25", "50");
  auto hair = RenderI("20.2499", "49.9999");
  ASSERT_NE(nullptr, on);
  ASSERT_NE(nullptr, hair);
  const Ink a = InkOf(*on), b = InkOf(*hair);
  EXPECT_NEAR(a.x, b.x, 0.01);
  EXPECT_NEAR(a.y, b.y, 0.01);
}

TEST_F(TextPlacement, BaselinesMoveUpToTheirPixelEdge) {
  auto edge = RenderI("20", "50");
  ASSERT_NE(nullptr, edge);
  const Ink at50 = InkOf(*edge);
  for (const char* y : {"50.3", "50.7", "50.95"}) {
    auto dib = RenderI("20", y);
    ASSERT_NE(nullptr, dib);
    EXPECT_NEAR(at50.y, InkOf(*dib).y, 0.01) << y;
  }
}

TEST_F(TextPlacement, TurnedTextKeepsItsExactPlace) {
  // Rotated glyphs get no grid: a pen moved by 0.6 pixels moves the ink
  // by as much.
  auto a = RenderI("20", "50", " CharDirection=\"90\"");
  auto b = RenderI("20.6", "50", " CharDirection=\"90\"");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NEAR(0.6, InkOf(*b).x - InkOf(*a).x, 0.02);
}

}  // namespace
