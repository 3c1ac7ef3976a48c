// Page renderer probes: small pages built in the test, rendered at one
// pixel per millimetre, checked by the colour of single pixels.
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "base/cca_dib.h"
#include "base/raster/cca_device.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "render/crf_render_context.h"
#include "reader_plugin.h"
#include "../../ofd/tests/ofd_page_util.h"

namespace {

using namespace ofdtest;

constexpr uint32_t kWhite = 0xFFFFFFFF;

class PageRender : public PageFixture {
 protected:
  // The page (100 x 100 mm, content as given) drawn at 100 x 100 pixels.
  // tweak, when given, edits the loaded page before it is drawn.
  std::unique_ptr<CCA_Dib> Render(const std::string& content, const Files& extra = {},
                                  const std::string& res = "",
                                  const std::function<void(COFD_Page*)>& tweak = nullptr, int pixels = 100) {
    std::string common = res.empty() ? "" : "<ofd:DocumentRes>Res.xml</ofd:DocumentRes>";
    Files files = extra;
    if (!res.empty()) files.push_back({"Doc_0/Res.xml", ResXml(res)});
    common += templates_;
    Open(common, {pagePrefix_ + "<ofd:Area><ofd:PhysicalBox>0 0 100 100</ofd:PhysicalBox></ofd:Area><ofd:Content>" + content +
                  "</ofd:Content>"},
         files);
    COFD_Page* page = Load(0);
    if (!page) return nullptr;
    if (tweak) tweak(page);
    std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
    if (!dib->Create(pixels, pixels, 7)) return nullptr;
    dib->Clear(kWhite);
    CCA_Device device;
    device.Attach(dib.get());
    const CCA_Matrix matrix = page->GetDisplayMatrix(0, 0, pixels, pixels, 0);
    CRF_RenderContext context;
    context.AppendPage(page, &matrix, true);
    CRF_ProgressiveRender render(page);
    render.SetSealPlugin(plugin_);
    render.Start(&context, &device);
    while (render.Continue()) {
    }
    return dib;
  }
  COFD_OESPlugin* plugin_ = nullptr;
  std::string templates_;   // CommonData children
  std::string pagePrefix_;  // page children before Area
};

std::string Rect(const std::string& id, const std::string& boundary, const std::string& attrs,
                 const std::string& inner) {
  return "<ofd:PathObject ID=\"" + id + "\" Boundary=\"" + boundary + "\" " + attrs + ">" + inner +
         "<ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C</ofd:AbbreviatedData></ofd:PathObject>";
}

const char* kRedFill = "<ofd:FillColor Value=\"255 0 0\"/>";
const char* kBlueFill = "<ofd:FillColor Value=\"0 0 255\"/>";

TEST_F(PageRender, FillColourAndEmptyPage) {
  auto dib = Render("<ofd:Layer ID=\"11\">" + Rect("20", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", kRedFill) +
                    "</ofd:Layer>");
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0xFFFF0000u, dib->GetPixel(20, 20));
  EXPECT_EQ(kWhite, dib->GetPixel(5, 5));
  EXPECT_EQ(kWhite, dib->GetPixel(35, 35));
}

TEST_F(PageRender, LayerOrderBackgroundBodyForeground) {
  // Listed Foreground, Body, Background: Background draws first.
  const std::string content =
      "<ofd:Layer ID=\"11\" Type=\"Foreground\">" +
      Rect("21", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", "<ofd:FillColor Value=\"0 255 0\"/>") +
      "</ofd:Layer><ofd:Layer ID=\"12\">" + Rect("22", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", kBlueFill) +
      Rect("23", "40 40 20 20", "Fill=\"true\" Stroke=\"false\"", kBlueFill) +
      "</ofd:Layer><ofd:Layer ID=\"13\" Type=\"Background\">" +
      Rect("24", "40 40 20 20", "Fill=\"true\" Stroke=\"false\"", kRedFill) + "</ofd:Layer>";
  auto dib = Render(content);
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0xFF00FF00u, dib->GetPixel(20, 20));
  EXPECT_EQ(0xFF0000FFu, dib->GetPixel(50, 50));
}

TEST_F(PageRender, HiddenAndTransparentObjectsLeaveTheDeviceUntouched) {
  for (const char* attrs : {"Alpha=\"0\"", "Visible=\"false\""}) {
    SCOPED_TRACE(attrs);
    auto dib = Render("<ofd:Layer ID=\"11\">" +
                      Rect("20", "10 10 20 20", std::string("Fill=\"true\" ") + attrs, kRedFill) + "</ofd:Layer>");
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(kWhite, dib->GetPixel(20, 20));
    EXPECT_EQ(kWhite, dib->GetPixel(10, 10));
  }
}

uint8_t Red(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
uint8_t Green(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }

TEST_F(PageRender, AlphaCombinesByProduct) {
  // Red over white at alpha a leaves green at 255 - a (within rounding).
  struct Case {
    const char* layerAlpha;
    const char* objectAlpha;
    const char* colourAlpha;
    int expected;
  } cases[] = {
      {"255", "128", "255", 128},
      {"255", "255", "128", 128},
      {"128", "200", "255", 100},
      {"255", "100", "200", 78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layerAlpha) + "/" + c.objectAlpha + "/" + c.colourAlpha);
    const std::string fill = std::string("<ofd:FillColor Value=\"255 0 0\" Alpha=\"") + c.colourAlpha + "\"/>";
    const int blockAlpha = std::stoi(c.layerAlpha);
    auto dib = Render(std::string("<ofd:Layer ID=\"11\"><ofd:PageBlock ID=\"12\">") +
                      Rect("20", "10 10 20 20", std::string("Fill=\"true\" Stroke=\"false\" Alpha=\"") +
                                                    c.objectAlpha + "\"",
                           fill) +
                      "</ofd:PageBlock></ofd:Layer>",
                      {}, "", [&](COFD_Page* page) {
                        page->GetLayer(0)->GetObjectAt(0)->m_Alpha = static_cast<uint8_t>(blockAlpha);
                      });
    ASSERT_NE(nullptr, dib);
    const uint32_t p = dib->GetPixel(20, 20);
    EXPECT_EQ(255, Red(p));
    EXPECT_NEAR(255 - c.expected, Green(p), 2);
  }
}

TEST_F(PageRender, StrokeNeedsAStrokeColour) {
  // A path read without StrokeColor strokes in black; one whose stroke
  // colour is taken away strokes nothing.
  const std::string plain =
      "<ofd:Layer ID=\"11\">" + Rect("20", "10 10 20 20", "Stroke=\"true\" LineWidth=\"2\"", "") + "</ofd:Layer>";
  auto black = Render(plain);
  ASSERT_NE(nullptr, black);
  EXPECT_EQ(0xFF000000u, black->GetPixel(10, 20));
  auto none = Render(plain, {}, "", [](COFD_Page* page) { page->GetLayer(0)->GetObjectAt(0)->SetStrokeColor(nullptr); });
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(kWhite, none->GetPixel(10, 20));
  auto red = Render("<ofd:Layer ID=\"11\">" +
                    Rect("20", "10 10 20 20", "Stroke=\"true\" LineWidth=\"2\"",
                         "<ofd:StrokeColor Value=\"255 0 0\"/>") +
                    "</ofd:Layer>");
  ASSERT_NE(nullptr, red);
  EXPECT_EQ(0xFFFF0000u, red->GetPixel(10, 20));
  EXPECT_EQ(kWhite, red->GetPixel(20, 20));
}

TEST_F(PageRender, HairlinesStrokeOneWholePixel) {
  // At 1 mm per pixel a 0.2 mm rule widens to one pixel and moves onto the
  // centre of the pixel row or column it lies in: one solid line, not two
  // grey ones. A diagonal hairline widens but keeps its place.
  auto line = [&](const char* data) {
    return Render(std::string("<ofd:Layer ID=\"11\"><ofd:PathObject ID=\"20\" Boundary=\"0 0 100 100\" "
                              "Stroke=\"true\" LineWidth=\"0.2\"><ofd:AbbreviatedData>") +
                  data + "</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>");
  };
  auto across = line("M 10.3 20.9 L 80.4 20.9");
  ASSERT_NE(nullptr, across);
  EXPECT_EQ(0xFF000000u, across->GetPixel(50, 20));
  EXPECT_EQ(kWhite, across->GetPixel(50, 19));
  EXPECT_EQ(kWhite, across->GetPixel(50, 21));
  EXPECT_EQ(0xFF000000u, across->GetPixel(10, 20));
  EXPECT_EQ(kWhite, across->GetPixel(80, 20));  // the free end ends on a pixel edge
  auto down = line("M 30.6 10 L 30.6 60");
  ASSERT_NE(nullptr, down);
  EXPECT_EQ(0xFF000000u, down->GetPixel(30, 40));
  EXPECT_EQ(kWhite, down->GetPixel(29, 40));
  EXPECT_EQ(kWhite, down->GetPixel(31, 40));
  auto box = line("M 10.2 10.2 L 40.7 10.2 L 40.7 40.7 L 10.2 40.7 C");
  ASSERT_NE(nullptr, box);
  for (const auto& p : {std::make_pair(25, 10), std::make_pair(40, 25), std::make_pair(25, 40), std::make_pair(10, 25),
                        std::make_pair(10, 10), std::make_pair(40, 40)})
    EXPECT_EQ(0xFF000000u, box->GetPixel(p.first, p.second)) << p.first << "," << p.second;
  EXPECT_EQ(kWhite, box->GetPixel(25, 25));
  auto diagonal = line("M 10 10 L 90 90");
  ASSERT_NE(nullptr, diagonal);
  EXPECT_LT(diagonal->GetPixel(50, 50) & 0xFF, 128u);
}

TEST_F(PageRender, Clips) {
  auto area = [](const std::string& box) {
    return "<ofd:Area><ofd:Path Boundary=\"" + box +
           "\" Fill=\"true\"><ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 L 0 5 C</ofd:AbbreviatedData></ofd:Path>"
           "</ofd:Area>";
  };
  // Areas of one Clip unite; Clips intersect.
  const std::string oneClipTwoAreas = "<ofd:Clips><ofd:Clip>" + area("0 0 5 5") + area("15 15 5 5") +
                                      "</ofd:Clip></ofd:Clips>";
  const std::string twoClips = "<ofd:Clips><ofd:Clip>" + area("0 0 5 5") + "</ofd:Clip><ofd:Clip>" +
                               area("15 15 5 5") + "</ofd:Clip></ofd:Clips>";
  auto united = Render("<ofd:Layer ID=\"11\">" +
                       Rect("20", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", kRedFill + oneClipTwoAreas) +
                       "</ofd:Layer>");
  ASSERT_NE(nullptr, united);
  EXPECT_EQ(0xFFFF0000u, united->GetPixel(12, 12));
  EXPECT_EQ(0xFFFF0000u, united->GetPixel(27, 27));
  EXPECT_EQ(kWhite, united->GetPixel(20, 20));
  auto none = Render("<ofd:Layer ID=\"11\">" +
                     Rect("20", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", kRedFill + twoClips) +
                     "</ofd:Layer>");
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(kWhite, none->GetPixel(12, 12));
  EXPECT_EQ(kWhite, none->GetPixel(27, 27));
}

TEST_F(PageRender, BlockContainingManyLevelsStillDraws) {
  std::string nested = Rect("20", "10 10 20 20", "Fill=\"true\" Stroke=\"false\"", kRedFill);
  for (int i = 0; i < 5; ++i) nested = "<ofd:PageBlock ID=\"" + std::to_string(30 + i) + "\">" + nested + "</ofd:PageBlock>";
  auto dib = Render("<ofd:Layer ID=\"11\">" + nested + "</ofd:Layer>");
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0xFFFF0000u, dib->GetPixel(20, 20));
}

// The box of pixels darker than mid grey, as {width, height}.
std::pair<int, int> InkSize(const CCA_Dib& dib) {
  int l = dib.GetWidth(), t = dib.GetHeight(), r = -1, b = -1;
  for (int y = 0; y < dib.GetHeight(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x)
      if ((dib.GetPixel(x, y) & 0xFF) < 128) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  return r < 0 ? std::make_pair(0, 0) : std::make_pair(r - l + 1, b - t + 1);
}

TEST_F(PageRender, TextAndCharDirection) {
  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  auto text = [&](const char* direction) {
    return Render(std::string("<ofd:Layer ID=\"11\"><ofd:TextObject ID=\"20\" Boundary=\"0 0 100 100\" Font=\"7\" "
                              "Size=\"40\" CharDirection=\"") +
                      direction + "\"><ofd:TextCode X=\"50\" Y=\"50\">I</ofd:TextCode></ofd:TextObject></ofd:Layer>",
                  {}, res);
  };
  auto upright = text("0");
  ASSERT_NE(nullptr, upright);
  const auto size = InkSize(*upright);
  EXPECT_GT(size.second, 20);
  EXPECT_GT(size.second, 2 * size.first);
  auto turned = text("90");
  ASSERT_NE(nullptr, turned);
  const auto turnedSize = InkSize(*turned);
  EXPECT_GT(turnedSize.first, 2 * turnedSize.second);
  auto odd = text("45");
  ASSERT_NE(nullptr, odd);
  EXPECT_EQ(size, InkSize(*odd));
}

TEST_F(PageRender, UprightGlyphsStartOnAPixelGrid) {
  // Baselines inside one device pixel, and pen positions inside its first
  // quarter, all draw as from its corner.
  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  auto text = [&](const char* x, const char* y) {
    return Render(std::string("<ofd:Layer ID=\"11\"><ofd:TextObject ID=\"20\" Boundary=\"0 0 100 100\" Font=\"7\" "
                              "Size=\"30\"><ofd:TextCode X=\"") +
                      x + "\" Y=\"" + y + "\">H</ofd:TextCode></ofd:TextObject></ofd:Layer>",
                  {}, res);
  };
  auto corner = text("20", "50");
  auto inside = text("20.2", "50.8");
  ASSERT_NE(nullptr, corner);
  ASSERT_NE(nullptr, inside);
  ASSERT_GT(InkSize(*corner).second, 10);
  int differing = 0, lowestInk = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const int a = corner->GetPixel(x, y) & 0xFF, b = inside->GetPixel(x, y) & 0xFF;
      differing += std::abs(a - b) > 8;
      if (a < 64) lowestInk = y;
    }
  EXPECT_EQ(0, differing);
  // The stems end on the baseline: solid ink just above it, none below.
  EXPECT_EQ(49, lowestInk);
  for (int x = 0; x < 100; ++x) EXPECT_GE(corner->GetPixel(x, 50) & 0xFF, 250u) << x;
}

TEST_F(PageRender, TextClipShowsThroughGlyphs) {
  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  const std::string clip =
      "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Text ID=\"21\" Boundary=\"0 0 100 100\" Font=\"7\" Size=\"40\">"
      "<ofd:TextCode X=\"10\" Y=\"50\">I</ofd:TextCode></ofd:Text></ofd:Area></ofd:Clip></ofd:Clips>";
  auto dib = Render("<ofd:Layer ID=\"11\"><ofd:PathObject ID=\"20\" Boundary=\"0 0 100 100\" Fill=\"true\" "
                    "Stroke=\"false\">" + std::string(kRedFill) + clip +
                    "<ofd:AbbreviatedData>M 0 0 L 100 0 L 100 100 L 0 100 C</ofd:AbbreviatedData></ofd:PathObject>"
                    "</ofd:Layer>",
                    {}, res);
  ASSERT_NE(nullptr, dib);
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) red += dib->GetPixel(x, y) == 0xFFFF0000u;
  EXPECT_GT(red, 50);
  EXPECT_LT(red, 1000);
  EXPECT_EQ(kWhite, dib->GetPixel(80, 80));
}

}  // namespace

namespace {

using namespace ofdtest;

// A path covering (0, 0)-(100, 20) painted with the fill given.
std::string PaintedBand(const std::string& fill, const std::string& height = "20") {
  return "<ofd:Layer ID=\"11\"><ofd:PathObject ID=\"20\" Boundary=\"0 0 100 " + height +
         "\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor>" + fill +
         "</ofd:FillColor><ofd:AbbreviatedData>M 0 0 L 100 0 L 100 " + height + " L 0 " + height +
         " C</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>";
}

std::string Axial(const std::string& attrs) {
  return "<ofd:AxialShd " + attrs +
         "><ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
         "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment></ofd:AxialShd>";
}

uint8_t Blue(uint32_t argb) { return static_cast<uint8_t>(argb); }
uint8_t R(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }

TEST_F(PageRender, AxialExtendAndRepeat) {
  struct Probe {
    int x;
    uint32_t colour;  // 0: a mix of red and blue
  };
  struct Case {
    const char* attrs;
    std::vector<Probe> probes;
  } cases[] = {
      {"StartPoint=\"10 0\" EndPoint=\"90 0\"", {{5, kWhite}, {95, kWhite}, {50, 0}}},
      {"StartPoint=\"10 0\" EndPoint=\"90 0\" Extend=\"3\"", {{5, 0xFFFF0000u}, {95, 0xFF0000FFu}, {50, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto dib = Render(PaintedBand(Axial(c.attrs)));
    ASSERT_NE(nullptr, dib);
    for (const Probe& p : c.probes) {
      const uint32_t got = dib->GetPixel(p.x, 10);
      if (p.colour) {
        EXPECT_EQ(p.colour, got) << p.x;
      } else {
        EXPECT_GT(R(got), 60) << p.x;
        EXPECT_GT(Blue(got), 60) << p.x;
      }
    }
  }
  // MapUnit 25 on a 100 mm axis: four red-to-blue runs.
  auto repeat = Render(PaintedBand(Axial("StartPoint=\"0 0\" EndPoint=\"100 0\" MapType=\"Repeat\" MapUnit=\"25\"")));
  ASSERT_NE(nullptr, repeat);
  for (int period = 0; period < 4; ++period) {
    SCOPED_TRACE(period);
    EXPECT_GT(R(repeat->GetPixel(period * 25 + 1, 10)), 200);
    EXPECT_GT(Blue(repeat->GetPixel(period * 25 + 23, 10)), 200);
  }
}

TEST_F(PageRender, RadialShading) {
  auto dib = Render(PaintedBand(
      "<ofd:RadialShd StartPoint=\"50 50\" EndPoint=\"50 50\" StartRadius=\"0\" EndRadius=\"40\">"
      "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
      "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment></ofd:RadialShd>",
      "100"));
  ASSERT_NE(nullptr, dib);
  EXPECT_GT(R(dib->GetPixel(50, 50)), 240);
  EXPECT_GT(Blue(dib->GetPixel(50, 11)), 230);
  EXPECT_EQ(kWhite, dib->GetPixel(2, 2));
}

TEST_F(PageRender, ShadedRectangleCoversTheWholePixelsOfItsBox) {
  // A box stored in millimetres with a few decimals ends a hair before or
  // after a pixel edge; it shades from the pixel it starts in to the one
  // its far edge reaches, an edge within 0.01 px of a pixel edge counting
  // as on it. The outline may overshoot the Boundary by its CTM's rounding;
  // the Boundary still bounds the shading.
  struct Case {
    const char* left;
    const char* width;    // the Boundary's
    const char* outline;  // the outline's width, from the box's left
    int firstShaded, lastShaded;
  } cases[] = {
      {"9.9999", "70.004", "70.004", 10, 79},  // both edges a hair off pixel edges 10 and 80
      {"10", "70", "70", 10, 79},
      {"9.7", "70.6", "70.6", 9, 80},  // edges well inside pixels 9 and 80
      {"9.9999", "70.0001", "70.03", 10, 79},  // the outline reaches 0.03 px past its box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.outline);
    const std::string w = c.outline;
    auto dib = Render("<ofd:Layer ID=\"11\"><ofd:PathObject ID=\"20\" Boundary=\"" + std::string(c.left) + " 9.9999 " +
                      c.width + " 20.0001\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor>" +
                      Axial("StartPoint=\"0 0\" EndPoint=\"70 0\" Extend=\"3\"") +
                      "</ofd:FillColor><ofd:AbbreviatedData>M 0 0 L " + w + " 0 L " + w + " 20.0001 L 0 20.0001 C"
                      "</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>");
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(kWhite, dib->GetPixel(c.firstShaded - 1, 20));
    EXPECT_NE(kWhite, dib->GetPixel(c.firstShaded, 20));
    EXPECT_NE(kWhite, dib->GetPixel(c.lastShaded, 20));
    EXPECT_EQ(kWhite, dib->GetPixel(c.lastShaded + 1, 20));
    // Rows: the top edge lies 0.0001 px before row 10, the bottom one
    // reaches 0.0002 px into row 30.
    EXPECT_EQ(kWhite, dib->GetPixel(40, 9));
    EXPECT_NE(kWhite, dib->GetPixel(40, 10));
    EXPECT_NE(kWhite, dib->GetPixel(40, 29));
    EXPECT_EQ(kWhite, dib->GetPixel(40, 30));
  }
}

TEST_F(PageRender, GouraudShadings) {
  const std::string points =
      "<ofd:Point X=\"0\" Y=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Point>"
      "<ofd:Point X=\"50\" Y=\"0\"><ofd:Color Value=\"0 255 0\"/></ofd:Point>"
      "<ofd:Point X=\"0\" Y=\"50\"><ofd:Color Value=\"0 0 255\"/></ofd:Point>"
      "<ofd:Point X=\"50\" Y=\"50\" EdgeFlag=\"1\"><ofd:Color Value=\"0 0 0\"/></ofd:Point>";
  auto plain = Render(PaintedBand("<ofd:GouraudShd>" + points + "</ofd:GouraudShd>", "100"));
  ASSERT_NE(nullptr, plain);
  EXPECT_NE(kWhite, plain->GetPixel(10, 10));
  EXPECT_NE(kWhite, plain->GetPixel(45, 45));  // the second triangle
  EXPECT_EQ(kWhite, plain->GetPixel(80, 80));
  auto extended = Render(PaintedBand(
      "<ofd:GouraudShd Extend=\"1\">" + points + "<ofd:BackColor Value=\"255 255 0\"/></ofd:GouraudShd>", "100"));
  ASSERT_NE(nullptr, extended);
  EXPECT_EQ(0xFFFFFF00u, extended->GetPixel(80, 80));
  auto lattice = Render(PaintedBand("<ofd:LaGouraudShd VerticesPerRow=\"2\">" + points + "</ofd:LaGouraudShd>", "100"));
  ASSERT_NE(nullptr, lattice);
  EXPECT_NE(kWhite, lattice->GetPixel(10, 10));
  EXPECT_NE(kWhite, lattice->GetPixel(45, 45));
  EXPECT_EQ(kWhite, lattice->GetPixel(80, 80));
}

TEST_F(PageRender, TilingPatterns) {
  // The cell's left half is red.
  auto pattern = [](const std::string& attrs) {
    return "<ofd:Pattern Width=\"10\" Height=\"10\" " + attrs +
           "><ofd:CellContent><ofd:PathObject ID=\"30\" Boundary=\"0 0 5 10\" Fill=\"true\" Stroke=\"false\">"
           "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 5 0 L 5 10 L 0 10 C"
           "</ofd:AbbreviatedData></ofd:PathObject></ofd:CellContent></ofd:Pattern>";
  };
  struct Case {
    const char* attrs;
    uint32_t at2, at7, at12, at17;
  } cases[] = {
      {"XStep=\"5\"", 0xFFFF0000u, kWhite, 0xFFFF0000u, kWhite},
      {"ReflectMethod=\"Column\"", 0xFFFF0000u, kWhite, kWhite, 0xFFFF0000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto dib = Render(PaintedBand(pattern(c.attrs)));
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(c.at2, dib->GetPixel(2, 5));
    EXPECT_EQ(c.at7, dib->GetPixel(7, 5));
    EXPECT_EQ(c.at12, dib->GetPixel(12, 5));
    EXPECT_EQ(c.at17, dib->GetPixel(17, 5));
  }
}

TEST_F(PageRender, TilingPatternCellsKeepTheirPlaceAcrossThePage) {
  // A cell of 26.67 px (8.8889 mm at 3 px/mm), its left half red: each
  // cell starts within a pixel of its true place, however many came before
  // it; whole-pixel steps of 27 px would be 3 px off after nine cells.
  const std::string pattern =
      "<ofd:Pattern Width=\"8.8889\" Height=\"8.8889\"><ofd:CellContent><ofd:PathObject ID=\"30\" "
      "Boundary=\"0 0 4.44445 8.8889\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"255 0 0\"/>"
      "<ofd:AbbreviatedData>M 0 0 L 4.44445 0 L 4.44445 8.8889 L 0 8.8889 C</ofd:AbbreviatedData>"
      "</ofd:PathObject></ofd:CellContent></ofd:Pattern>";
  auto dib = Render(PaintedBand(pattern), {}, "", nullptr, 300);
  ASSERT_NE(nullptr, dib);
  for (int i = 1; i < 11; ++i) {
    SCOPED_TRACE(i);
    const int start = static_cast<int>(i * 8.8889 * 3);  // the cell's true left edge, in pixels
    EXPECT_EQ(0xFFFF0000u, dib->GetPixel(start + 2, 10));
    EXPECT_EQ(kWhite, dib->GetPixel(start - 2, 10));
  }
}

TEST_F(PageRender, TilingPatternMirrors) {
  // A 10 mm cell with one red part; probes in the first two columns and rows.
  auto pattern = [](const char* method, const char* red) {
    return std::string("<ofd:Pattern Width=\"10\" Height=\"10\" ReflectMethod=\"") + method +
           "\"><ofd:CellContent><ofd:PathObject ID=\"30\" Boundary=\"" + red +
           "\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>"
           "M 0 0 L 5 0 L 5 5 L 0 5 C</ofd:AbbreviatedData></ofd:PathObject></ofd:CellContent></ofd:Pattern>";
  };
  constexpr uint32_t kRed = 0xFFFF0000u;
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  struct Case {
    const char* method;
    const char* red;  // the red part of the cell
    std::vector<Probe> probes;
  } cases[] = {
      // Odd rows turn upside down: the top-left part shows at the bottom.
      {"Row", "0 0 5 5", {{2, 2, kRed}, {2, 7, kWhite}, {2, 12, kWhite}, {2, 17, kRed}, {12, 2, kRed}, {17, 2, kWhite}}},
      // Odd columns mirror left to right, odd rows top to bottom.
      {"RowAndColumn",
       "0 0 5 5",
       {{2, 2, kRed}, {12, 2, kWhite}, {17, 2, kRed}, {2, 12, kWhite}, {2, 17, kRed}, {17, 17, kRed}, {12, 12, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto dib = Render(PaintedBand(pattern(c.method, c.red)));
    ASSERT_NE(nullptr, dib);
    for (const Probe& p : c.probes) EXPECT_EQ(p.colour, dib->GetPixel(p.x, p.y)) << p.x << "," << p.y;
  }
}

TEST_F(PageRender, AxialReflect) {
  // MapUnit 25 on a 100 mm axis: red to blue, blue to red, and again.
  auto dib = Render(PaintedBand(Axial("StartPoint=\"0 0\" EndPoint=\"100 0\" MapType=\"Reflect\" MapUnit=\"25\"")));
  ASSERT_NE(nullptr, dib);
  for (int x : {1, 49, 51, 98}) EXPECT_GT(R(dib->GetPixel(x, 10)), 200) << x;
  for (int x : {24, 26, 74, 76}) EXPECT_GT(Blue(dib->GetPixel(x, 10)), 200) << x;
}

TEST_F(PageRender, GouraudEdgeFlags) {
  // After the first triangle (0,0) (50,0) (50,50), the point (0,50) makes
  // with EdgeFlag 2 the triangle sharing the first point, which covers
  // (5,40); with EdgeFlag 1 the one sharing the last edge, which does not.
  auto shading = [](const char* flag) {
    return std::string("<ofd:GouraudShd>"
                       "<ofd:Point X=\"0\" Y=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Point>"
                       "<ofd:Point X=\"50\" Y=\"0\"><ofd:Color Value=\"0 255 0\"/></ofd:Point>"
                       "<ofd:Point X=\"50\" Y=\"50\"><ofd:Color Value=\"0 0 255\"/></ofd:Point>"
                       "<ofd:Point X=\"0\" Y=\"50\" EdgeFlag=\"") +
           flag + "\"><ofd:Color Value=\"0 0 0\"/></ofd:Point></ofd:GouraudShd>";
  };
  struct Case {
    const char* flag;
    bool fillsLowerLeft;
  } cases[] = {{"2", true}, {"1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    auto dib = Render(PaintedBand(shading(c.flag), "100"));
    ASSERT_NE(nullptr, dib);
    EXPECT_NE(kWhite, dib->GetPixel(45, 20));  // the first triangle
    EXPECT_EQ(c.fillsLowerLeft, dib->GetPixel(5, 40) != kWhite);
    EXPECT_EQ(kWhite, dib->GetPixel(80, 80));
  }
}

TEST_F(PageRender, TextFilledWithAShading) {
  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  auto dib = Render("<ofd:Layer ID=\"11\"><ofd:TextObject ID=\"20\" Boundary=\"10 10 80 60\" Font=\"7\" Size=\"40\">"
                    "<ofd:FillColor>" + Axial("StartPoint=\"0 0\" EndPoint=\"80 0\" Extend=\"3\"") +
                    "</ofd:FillColor><ofd:TextCode X=\"5\" Y=\"45\">II</ofd:TextCode></ofd:TextObject></ofd:Layer>",
                    {}, res);
  ASSERT_NE(nullptr, dib);
  int coloured = 0, white = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 90; ++x) {
      const uint32_t p = dib->GetPixel(x, y);
      if (p == kWhite) ++white;
      else if (R(p) > 100 || Blue(p) > 100) ++coloured;
    }
  EXPECT_GT(coloured, 50);
  EXPECT_GT(white, coloured);  // only glyph-shaped windows are painted
}

class ImageRender : public PageRender {
 protected:
  // PNGs by Pillow: red.png 4 x 4 red; strip.png red top half, blue
  // bottom half; mask.png black left half, white right half; stencil1.png
  // 1-bit, its palette's transparent entry on the left half, red on the
  // right; stencil8.png indexed, transparent left, red top right, blue
  // bottom right.
  Files Images() {
    EXPECT_TRUE(Python(dir_,
                       "from PIL import Image\n"
                       "Image.new('RGB', (4, 4), (255, 0, 0)).save('red.png')\n"
                       "s = Image.new('RGB', (4, 4), (0, 0, 255))\n"
                       "s.paste((255, 0, 0), (0, 0, 4, 2))\n"
                       "s.save('strip.png')\n"
                       "m = Image.new('L', (4, 4), 255)\n"
                       "m.paste(0, (0, 0, 2, 4))\n"
                       "m.save('mask.png')\n"
                       "Image.new('RGB', (100, 100), (255, 0, 0)).save('thumb.png')\n"
                       "s = Image.new('P', (4, 4), 0)\n"
                       "s.putpalette([255, 0, 0, 255, 0, 0])\n"
                       "s.paste(1, (2, 0, 4, 4))\n"
                       "s.save('stencil1.png', bits=1, transparency=0)\n"
                       "e = Image.new('P', (4, 4), 0)\n"
                       "e.putpalette([0, 0, 0, 255, 0, 0, 0, 0, 255])\n"
                       "e.paste(1, (2, 0, 4, 2))\n"
                       "e.paste(2, (2, 2, 4, 4))\n"
                       "e.save('stencil8.png', transparency=0)\n"));
    Files files;
    for (const char* name : {"red.png", "strip.png", "mask.png", "thumb.png", "stencil1.png", "stencil8.png"})
      files.push_back({std::string("Doc_0/Res/") + name, ReadFile(Path(name))});
    return files;
  }
  static std::string Media() {
    return "<ofd:MultiMedias>"
           "<ofd:MultiMedia ID=\"8\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>red.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"9\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>strip.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"10\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>mask.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"12\" Type=\"Image\" Format=\"esl\"><ofd:MediaFile>red.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"14\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>thumb.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"30\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>stencil1.png</ofd:MediaFile></ofd:MultiMedia>"
           "<ofd:MultiMedia ID=\"31\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>stencil8.png</ofd:MediaFile></ofd:MultiMedia>"
           "</ofd:MultiMedias>"
           "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"13\" Width=\"100\" Height=\"100\">"
           "<ofd:Thumbnail>14</ofd:Thumbnail><ofd:Content><ofd:PathObject ID=\"15\" Boundary=\"0 0 100 100\" "
           "Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>"
           "M 0 0 L 100 0 L 100 100 L 0 100 C</ofd:AbbreviatedData></ofd:PathObject></ofd:Content>"
           "</ofd:CompositeGraphicUnit>"
           "<ofd:CompositeGraphicUnit ID=\"16\" Width=\"100\" Height=\"100\"><ofd:Thumbnail>12</ofd:Thumbnail>"
           "<ofd:Content><ofd:PathObject ID=\"17\" Boundary=\"0 0 100 100\" Fill=\"true\" Stroke=\"false\">"
           "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>M 0 0 L 100 0 L 100 100 L 0 100 C"
           "</ofd:AbbreviatedData></ofd:PathObject></ofd:Content></ofd:CompositeGraphicUnit>"
           "</ofd:CompositeGraphicUnits>";
  }
  std::unique_ptr<CCA_Dib> Image(const std::string& attrs, const std::string& inner = "", int pixels = 100) {
    return Render("<ofd:Layer ID=\"11\"><ofd:ImageObject ID=\"20\" " + attrs + ">" + inner +
                      "</ofd:ImageObject></ofd:Layer>",
                  Images(), Media(), nullptr, pixels);
  }
};

TEST_F(ImageRender, PlacedMaskedAndBordered) {
  auto plain = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"8\"");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(0xFFFF0000u, plain->GetPixel(30, 30));
  EXPECT_EQ(kWhite, plain->GetPixel(5, 5));
  EXPECT_EQ(kWhite, plain->GetPixel(55, 55));

  auto masked = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"8\" ImageMask=\"10\"");
  ASSERT_NE(nullptr, masked);
  EXPECT_EQ(kWhite, masked->GetPixel(15, 30));
  EXPECT_EQ(0xFFFF0000u, masked->GetPixel(45, 30));

  auto bordered = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"8\"",
                        "<ofd:Border LineWidth=\"1\" HorizonalCornerRadius=\"10\" VerticalCornerRadius=\"10\">"
                        "<ofd:BorderColor Value=\"0 0 0\"/></ofd:Border>");
  ASSERT_NE(nullptr, bordered);
  EXPECT_EQ(kWhite, bordered->GetPixel(11, 11));  // cut by the rounded corner
  EXPECT_EQ(0xFFFF0000u, bordered->GetPixel(30, 30));
  // The border line, its inner half inside the clip: red darkened.
  EXPECT_LT(R(bordered->GetPixel(30, 10)), 160);
  EXPECT_EQ(0u, bordered->GetPixel(30, 10) & 0xFFFF);

  // Seal images need a seal plug-in: neither image nor border draws.
  auto seal = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"12\"",
                    "<ofd:Border LineWidth=\"1\"><ofd:BorderColor Value=\"0 0 0\"/></ofd:Border>");
  ASSERT_NE(nullptr, seal);
  for (int x : {10, 30, 49}) EXPECT_EQ(kWhite, seal->GetPixel(x, 10)) << x;
  EXPECT_EQ(kWhite, seal->GetPixel(30, 30));
}

TEST_F(ImageRender, UprightImageCoversWholePixels) {
  // Corners inside pixels: the image fills from the pixel its top left
  // corner is in to the one its bottom right corner reaches, with no
  // half-covered edge pixels.
  auto placed = Image("Boundary=\"10.6 20.3 30 30\" CTM=\"30 0 0 30 0 0\" ResourceID=\"8\"");
  ASSERT_NE(nullptr, placed);
  for (const auto& p : {std::make_pair(10, 20), std::make_pair(40, 20), std::make_pair(10, 50), std::make_pair(40, 50)})
    EXPECT_EQ(0xFFFF0000u, placed->GetPixel(p.first, p.second)) << p.first << "," << p.second;
  for (const auto& p : {std::make_pair(9, 30), std::make_pair(41, 30), std::make_pair(25, 19), std::make_pair(25, 51)})
    EXPECT_EQ(kWhite, placed->GetPixel(p.first, p.second)) << p.first << "," << p.second;
}

TEST_F(ImageRender, UprightImageEdgesOnAPixelEdgeWithinAHair) {
  // Boundaries come in millimetres with a few decimals: an edge a hair
  // off a pixel edge counts as on it; one clearly inside a pixel takes
  // that pixel in. One millimetre is one device pixel here.
  struct Case {
    const char* corner;  // left and top
    const char* size;    // width and height
    int first, last;     // the first and last red column and row
  } cases[] = {
      {"9.9999", "30.0002", 10, 39},  // 9.9999 .. 40.0001: on the pixel edges
      {"10.0001", "29.9998", 10, 39},
      {"10", "30", 10, 39},
      {"9.98", "30.04", 9, 40},  // 9.98 .. 40.02: every pixel touched
      {"10.02", "29.96", 10, 39},  // 10.02 .. 39.98
  };
  for (const Case& c : cases) {
    const std::string corner = c.corner, size = c.size;
    auto dib = Image("Boundary=\"" + corner + " " + corner + " " + size + " " + size + "\" CTM=\"" + size + " 0 0 " +
                     size + " 0 0\" ResourceID=\"8\"");
    ASSERT_NE(nullptr, dib) << c.corner;
    const int across = c.first + 5;
    for (int at : {c.first - 1, c.last + 1}) {
      EXPECT_EQ(kWhite, dib->GetPixel(at, across)) << c.corner << " column " << at;
      EXPECT_EQ(kWhite, dib->GetPixel(across, at)) << c.corner << " row " << at;
    }
    for (int at : {c.first, c.last}) {
      EXPECT_EQ(0xFFFF0000u, dib->GetPixel(at, across)) << c.corner << " column " << at;
      EXPECT_EQ(0xFFFF0000u, dib->GetPixel(across, at)) << c.corner << " row " << at;
    }
  }
}

TEST_F(ImageRender, PaletteAlphaShowsThrough) {
  // Enlarged ten times, the 1-bit image keeps sharp edges: the
  // transparent half shows the page, the other is solid red.
  auto oneBit = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"30\"");
  ASSERT_NE(nullptr, oneBit);
  for (int x : {10, 20, 29}) EXPECT_EQ(kWhite, oneBit->GetPixel(x, 30)) << x;
  for (int x : {30, 40, 49}) EXPECT_EQ(0xFFFF0000u, oneBit->GetPixel(x, 30)) << x;
  EXPECT_EQ(kWhite, oneBit->GetPixel(50, 30));

  // Partly off the page: only the part that shows is made, in place.
  auto cut = Image("Boundary=\"-20 -30 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"30\"");
  ASSERT_NE(nullptr, cut);
  for (int x : {0, 19}) EXPECT_EQ(0xFFFF0000u, cut->GetPixel(x, 5)) << x;
  EXPECT_EQ(0xFFFF0000u, cut->GetPixel(5, 9));
  EXPECT_EQ(kWhite, cut->GetPixel(20, 5));
  EXPECT_EQ(kWhite, cut->GetPixel(5, 10));

  // Faded and quarter-turned, the transparent entry stays clear.
  auto faded = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"30\" Alpha=\"128\"");
  ASSERT_NE(nullptr, faded);
  EXPECT_EQ(kWhite, faded->GetPixel(20, 30));
  EXPECT_NEAR(static_cast<uint8_t>(faded->GetPixel(40, 30) >> 8), 127, 2);  // green: half white
  EXPECT_EQ(255, R(faded->GetPixel(40, 30)));
  auto turned = Image("Boundary=\"10 10 40 40\" CTM=\"0 40 -40 0 40 0\" ResourceID=\"30\"");
  ASSERT_NE(nullptr, turned);
  EXPECT_EQ(kWhite, turned->GetPixel(30, 18));
  EXPECT_EQ(0xFFFF0000u, turned->GetPixel(30, 42));

  auto indexed = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"31\"");
  ASSERT_NE(nullptr, indexed);
  EXPECT_EQ(kWhite, indexed->GetPixel(15, 20));
  EXPECT_EQ(kWhite, indexed->GetPixel(15, 40));
  EXPECT_EQ(0xFFFF0000u, indexed->GetPixel(45, 15));
  EXPECT_EQ(0xFF0000FFu, indexed->GetPixel(45, 45));
}

TEST_F(ImageRender, FineStripIsDrawnWhole) {
  // 4 pixel rows placed 0.4 mm high (0.1 mm a row): at 1000 pixels for
  // 100 mm each row covers one device row, red above blue as in the image.
  auto dib = Image("Boundary=\"10 10 40 0.4\" CTM=\"40 0 0 0.4 0 0\" ResourceID=\"9\"", "", 1000);
  ASSERT_NE(nullptr, dib);
  for (int y = 100; y < 102; ++y) EXPECT_EQ(0xFFFF0000u, dib->GetPixel(300, y)) << y;
  for (int y = 102; y < 104; ++y) EXPECT_EQ(0xFF0000FFu, dib->GetPixel(300, y)) << y;
  EXPECT_EQ(kWhite, dib->GetPixel(300, 104));
  // At 0.4 mm per pixel likewise.
  auto whole = Image("Boundary=\"10 10 40 1.6\" CTM=\"40 0 0 1.6 0 0\" ResourceID=\"9\"", "", 1000);
  ASSERT_NE(nullptr, whole);
  EXPECT_EQ(0xFFFF0000u, whole->GetPixel(300, 102));
  EXPECT_EQ(0xFF0000FFu, whole->GetPixel(300, 113));
}

TEST_F(ImageRender, CompositeUnitThumbnailOrContent) {
  // A 100 x 100 pixel thumbnail serves up to 100 device pixels; beyond,
  // the vector content is drawn.
  for (const auto& c : {std::make_pair(80, 0xFFFF0000u), std::make_pair(150, 0xFF0000FFu)}) {
    SCOPED_TRACE(c.first);
    auto dib = Render("<ofd:Layer ID=\"11\"><ofd:CompositeObject ID=\"20\" Boundary=\"0 0 100 100\" ResourceID=\"13\"/>"
                      "</ofd:Layer>",
                      Images(), Media(), nullptr, c.first);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(c.second, dib->GetPixel(c.first / 2, c.first / 2));
  }
}

// Hands over one picture of the given type for every seal.
class PicturePlugin : public ReaderPlugin {
 public:
  PicturePlugin(std::string bytes, std::string type, LONG width, LONG height)
      : bytes_(std::move(bytes)), type_(std::move(type)), width_(width), height_(height) {}
  int GetPictureFromSeal(const uint8_t*, int, int, uint8_t** picture, int* length, char** type, int* typeLength,
                         LONG* width, LONG* height) override {
    *picture = reinterpret_cast<uint8_t*>(&bytes_[0]);
    *length = static_cast<int>(bytes_.size());
    if (type) *type = &type_[0];
    if (typeLength) *typeLength = static_cast<int>(type_.size());
    if (width) *width = width_;
    if (height) *height = height_;
    return 0;
  }

 private:
  std::string bytes_, type_;
  LONG width_, height_;
};

TEST_F(ImageRender, SealPicturesThroughAPlugin) {
  // A blue square under the seal image shows the multiply blend: red over
  // blue gives black, white over blue stays blue.
  const std::string under =
      "<ofd:PathObject ID=\"19\" Boundary=\"0 0 100 100\" Fill=\"true\" Stroke=\"false\">" + std::string(kBlueFill) +
      "<ofd:AbbreviatedData>M 0 0 L 100 0 L 100 100 L 0 100 C</ofd:AbbreviatedData></ofd:PathObject>";
  const std::string sealImage =
      "<ofd:ImageObject ID=\"20\" Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"12\"/>";
  Files files = Images();
  PicturePlugin png(ReadFile(Path("red.png")), "png", 4, 4);
  plugin_ = &png;
  auto dib = Render("<ofd:Layer ID=\"11\">" + under + sealImage + "</ofd:Layer>", files, Media());
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0u, dib->GetPixel(30, 30) & 0xFFFFFF);
  EXPECT_EQ(0xFF0000FFu, dib->GetPixel(5, 5));

  const std::string picture = MakeZip(PageFiles(
      "<ofd:PageArea><ofd:PhysicalBox>0 0 20 10</ofd:PhysicalBox></ofd:PageArea>",
      {"<ofd:Content><ofd:Layer ID=\"11\">" + Rect("20", "0 0 10 10", "Fill=\"true\" Stroke=\"false\"", kRedFill) +
       "</ofd:Layer></ofd:Content>"}));
  PicturePlugin ofd(picture, "ofd", 40, 20);
  plugin_ = &ofd;
  auto drawn = Render("<ofd:Layer ID=\"11\">" + under + sealImage + "</ofd:Layer>", files, Media());
  ASSERT_NE(nullptr, drawn);
  EXPECT_EQ(0u, drawn->GetPixel(20, 30) & 0xFFFFFF);       // red half of the picture page
  EXPECT_EQ(0xFF0000FFu, drawn->GetPixel(40, 30));          // its white half
  plugin_ = nullptr;
}

TEST_F(ImageRender, CompositeUnitWithASealThumbnail) {
  // Unit 16's thumbnail is an "esl" seal: without a picture from the
  // plug-in the unit draws nothing, not even its vector content; with one,
  // the picture is drawn.
  const std::string composite =
      "<ofd:Layer ID=\"11\"><ofd:CompositeObject ID=\"20\" Boundary=\"0 0 100 100\" ResourceID=\"16\"/></ofd:Layer>";
  Files files = Images();
  auto bare = Render(composite, files, Media(), nullptr, 80);
  ASSERT_NE(nullptr, bare);
  EXPECT_EQ(kWhite, bare->GetPixel(40, 40));
  PicturePlugin png(ReadFile(Path("thumb.png")), "png", 100, 100);
  plugin_ = &png;
  auto sealed = Render(composite, files, Media(), nullptr, 80);
  ASSERT_NE(nullptr, sealed);
  EXPECT_EQ(0xFFFF0000u, sealed->GetPixel(40, 40));
  plugin_ = nullptr;
}

TEST_F(ImageRender, BorderAndTextStrokedWithAShading) {
  const std::string shading = Axial("StartPoint=\"0 0\" EndPoint=\"40 0\" Extend=\"3\"");
  auto bordered = Image("Boundary=\"10 10 40 40\" CTM=\"40 0 0 40 0 0\" ResourceID=\"8\"",
                        "<ofd:Border LineWidth=\"2\"><ofd:BorderColor>" + shading + "</ofd:BorderColor></ofd:Border>");
  ASSERT_NE(nullptr, bordered);
  EXPECT_EQ(0xFFFF0000u, bordered->GetPixel(30, 30));
  // The top edge runs red to blue; inside it the image stays red.
  EXPECT_GT(Blue(bordered->GetPixel(47, 10)), 150);
  EXPECT_GT(Blue(bordered->GetPixel(47, 49)), 150);

  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  auto text = Render("<ofd:Layer ID=\"11\"><ofd:TextObject ID=\"20\" Boundary=\"10 10 80 60\" Font=\"7\" Size=\"40\" "
                     "Fill=\"false\" Stroke=\"true\" LineWidth=\"1\"><ofd:StrokeColor>" + shading +
                     "</ofd:StrokeColor><ofd:TextCode X=\"5\" Y=\"45\">O</ofd:TextCode></ofd:TextObject></ofd:Layer>",
                     {}, res);
  ASSERT_NE(nullptr, text);
  int painted = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 90; ++x) painted += text->GetPixel(x, y) != kWhite;
  EXPECT_GT(painted, 30);
  EXPECT_LT(painted, 1500);  // outlines only, not the whole Boundary
}

TEST_F(PageRender, TextStrokedWithAShadingTurnsByReadDirection) {
  const std::string res = "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";
  // A dark shading, so InkSize sees the stroked outline.
  const std::string shading =
      "<ofd:AxialShd StartPoint=\"0 0\" EndPoint=\"100 0\" Extend=\"3\"><ofd:Segment Position=\"0\">"
      "<ofd:Color Value=\"0 0 0\"/></ofd:Segment><ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 60\"/>"
      "</ofd:Segment></ofd:AxialShd>";
  auto text = [&](const std::string& directions) {
    return Render("<ofd:Layer ID=\"11\"><ofd:TextObject ID=\"20\" Boundary=\"0 0 100 100\" Font=\"7\" Size=\"40\" "
                  "Fill=\"false\" Stroke=\"true\" LineWidth=\"1\" " + directions + "><ofd:StrokeColor>" + shading +
                  "</ofd:StrokeColor><ofd:TextCode X=\"50\" Y=\"50\">I</ofd:TextCode></ofd:TextObject></ofd:Layer>",
                  {}, res);
  };
  struct Case {
    const char* directions;
    bool tall;
  } cases[] = {
      {"", true},
      {"ReadDirection=\"90\"", false},
      {"CharDirection=\"90\"", false},
      {"CharDirection=\"90\" ReadDirection=\"270\"", true},
      {"ReadDirection=\"45\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directions);
    auto dib = text(c.directions);
    ASSERT_NE(nullptr, dib);
    const auto size = InkSize(*dib);
    ASSERT_GT(size.first + size.second, 20);
    if (c.tall)
      EXPECT_GT(size.second, 2 * size.first);
    else
      EXPECT_GT(size.first, 2 * size.second);
  }
}

TEST_F(PageRender, BodyTemplateBetweenBackgroundAndBodyLayers) {
  auto square = [](const char* id, const char* box, const char* rgb) {
    return std::string("<ofd:PathObject ID=\"") + id + "\" Boundary=\"" + box +
           "\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"" + rgb +
           "\"/><ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C</ofd:AbbreviatedData></ofd:PathObject>";
  };
  templates_ = "<ofd:TemplatePage ID=\"1\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>";
  pagePrefix_ = "<ofd:Template TemplateID=\"1\" ZOrder=\"Body\"/>";
  const Files tpl = {{"Doc_0/Tpls/Tpl_0/Content.xml",
                      PageXml("<ofd:Content><ofd:Layer ID=\"31\">" + square("32", "10 10 20 20", "0 0 255") +
                              "</ofd:Layer></ofd:Content>")}};
  auto dib = Render("<ofd:Layer ID=\"11\">" + square("12", "10 10 10 10", "0 255 0") +
                        "</ofd:Layer><ofd:Layer ID=\"13\" Type=\"Background\">" + square("14", "10 10 20 20", "255 0 0") +
                        "</ofd:Layer>",
                    tpl);
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0xFF00FF00u, dib->GetPixel(15, 15));  // Body layer over the template
  EXPECT_EQ(0xFF0000FFu, dib->GetPixel(25, 25));  // template over the Background layer
  templates_.clear();
  pagePrefix_.clear();
}

}  // namespace
