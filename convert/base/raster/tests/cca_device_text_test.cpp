/*
 * Draws text with a real font onto a white bitmap and judges it by how many pixels change inside
 * chosen areas, so the checks do not depend on exact glyph shapes. The fixture creates the global
 * context before each test, and fonts are loaded under it and released before it is destroyed.
 * MakeDevice gives a clean bitmap between draws, Arial loads the font, and Painted does the
 * counting. The tests cover strings, positioned glyphs, glyph outlines and text used as a clip,
 * and they need an installed Arial.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/font/cca_font.h"
#include "base/font/cca_table_font_catalog.h"
#include "base/raster/cca_device.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// A device over a white bitmap, under a context that reads the installed
// fonts (or, with an empty table, has no font at all).
class DeviceTextTest : public testing::Test {
 protected:
  void SetUp() override { CCA_Context::Create(); }
  void TearDown() override {
    // The font goes first because it was loaded under the context that is destroyed next.
    font_.reset();
    CCA_Context::Destroy();
  }
  void MakeDevice(int width = 80, int height = 40) {
    device_ = std::make_unique<CCA_Device>();
    ASSERT_EQ(1, device_->Create(width, height, CA_DIB_RGB32));
    device_->GetBitmap()->Clear(kWhite);
  }
  // The fixture keeps ownership, and another call replaces the font, so a pointer from an earlier
  // call must not be used after that.
  ICA_Font* Arial() {
    font_ = std::make_unique<CCA_Font>();
    EXPECT_TRUE(font_->LoadSystemFont(u"Arial", 0, 400, false));
    return font_.get();
  }
  int Painted(const CCA_Rect& area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += device_->GetBitmap()->GetPixel(x, y) != kWhite;
    return n;
  }
  int Painted() const { return Painted(CCA_Rect(0, 0, device_->GetWidth(), device_->GetHeight())); }

  std::unique_ptr<CCA_Font> font_;
  std::unique_ptr<CCA_Device> device_;
};

TEST_F(DeviceTextTest, DrawStringResults) {
  const struct {
    const char* name;
    const char16_t* text;
    int count;
    bool withFont;
    uint32_t argb;
    int result;
    bool paints;
  } cases[] = {
      {"a line", u"Hi", -1, true, kBlack, 1, true},
      {"alpha 0 draws nothing", u"Hi", -1, true, 0x00000000, 1, false},
      {"null font", u"Hi", -1, false, kBlack, 0, false},
      {"null text", nullptr, -1, true, kBlack, 0, false},
      {"empty text", u"", -1, true, kBlack, 0, false},
      {"count 0", u"Hi", 0, true, kBlack, 0, false},
  };
  for (const auto& c : cases) {
    MakeDevice();
    ICA_Font* font = c.withFont ? Arial() : nullptr;
    CCA_Matrix place(1, 0, 0, 1, 5, 30);
    // The result and the painting are checked separately because they can differ: fully
    // transparent text succeeds without marking a pixel, while missing text or a missing font is
    // reported as 0.
    EXPECT_EQ(c.result, device_->DrawString(c.text, c.count, font, 24, &place, c.argb)) << c.name;
    EXPECT_EQ(c.paints, Painted() > 0) << c.name;
  }
  // The pen advances by the glyph width (an H is 0.722 em, 17.3 pixels).
  MakeDevice();
  CCA_Matrix place(1, 0, 0, 1, 5, 30);
  device_->DrawString(u"H", 1, Arial(), 24, &place, kBlack);
  // The pen starts at 5 and the H is 17.3 wide, so its ink must end before column 22.
  EXPECT_EQ(0, Painted(CCA_Rect(22, 0, 80, 40)));
  MakeDevice();
  device_->DrawString(u"HH", 2, Arial(), 24, &place, kBlack);
  // The second H begins at about 22.3 and ends at 39.6, so its ink falls between columns 24 and
  // 40.
  EXPECT_GT(Painted(CCA_Rect(24, 0, 40, 40)), 20);
  EXPECT_EQ(0, Painted(CCA_Rect(40, 0, 80, 40)));
  EXPECT_EQ(0, Painted(CCA_Rect(0, 31, 80, 40))) << "nothing below the baseline";
}

TEST_F(DeviceTextTest, GlyphZeroComesFromTheDefaultFont) {
  MakeDevice();
  ICA_Font* font = Arial();
  CCA_GlyphPos pos;
  pos.m_CharCode = 0x4E2D;  // not in Arial: glyph 0, drawn from the default font
  pos.m_GlyphIndex = 0;
  pos.m_OriginX = 5;
  pos.m_OriginY = 30;
  EXPECT_EQ(1, device_->DrawText(1, &pos, font, 24, nullptr, 0, 0, nullptr, kBlack, 0, 0));
  EXPECT_GT(Painted(), 20);

  font_.reset();
  // The context is rebuilt over an empty catalog, so the font loaded under the old one has to be
  // released beforehand. TearDown later destroys this second context.
  CCA_Context::Destroy();
  CCA_Context::Create(new CCA_TableFontCatalog());  // no installed font: no default font
  MakeDevice();
  EXPECT_EQ(1, device_->DrawText(1, &pos, nullptr, 24, nullptr, 0, 0, nullptr, kBlack, 0, 0));
  EXPECT_EQ(0, Painted()) << "skipped without a default font";
}

TEST_F(DeviceTextTest, ACharacterLeftWithoutGlyphDrawsNothing) {
  // The second character of a ligature: its record has no glyph of its own.
  MakeDevice();
  CCA_GlyphPos pos;
  pos.m_CharCode = 'i';
  pos.m_GlyphIndex = -1;
  pos.m_OriginX = 5;
  pos.m_OriginY = 30;
  EXPECT_EQ(1, device_->DrawText(1, &pos, Arial(), 24, nullptr, 0, 0, nullptr, kBlack, 0, 0));
  EXPECT_EQ(0, Painted());
}

TEST_F(DeviceTextTest, GlyphPathsAndTextClips) {
  MakeDevice();
  ICA_Font* font = Arial();
  CCA_GlyphPos glyphs[2];
  // The marker bit is set on top of the glyph number, and the glyph must still be found and drawn
  // as an ordinary I.
  glyphs[0].m_GlyphIndex = static_cast<int32_t>(font->CharToGlyph('I') | CCA_GlyphPos::kMarkerBit);
  glyphs[0].m_OriginX = 10;
  glyphs[0].m_OriginY = 30;
  glyphs[0].m_a = glyphs[0].m_d = 24;  // the glyph matrix carries the size
  glyphs[1].m_GlyphIndex = -1;         // skipped
  CCA_GlyphPathRun run;
  run.count = 2;
  run.glyphs = glyphs;
  run.font = font;
  run.fillArgb = kBlack;
  EXPECT_EQ(1, device_->DrawGlyphPaths(run));
  const int drawn = Painted();
  EXPECT_GT(drawn, 20);
  EXPECT_EQ(drawn, Painted(CCA_Rect(8, 8, 20, 31))) << "an upright I left of x = 20";

  MakeDevice();
  CCA_GlyphPos clip[2] = {glyphs[0], glyphs[0]};
  // ClipText receives the size 24 as an argument, so the glyph matrix goes back to a scale of 1.
  // The second glyph is copied only after this change and then moved to x = 40.
  clip[0].m_a = clip[0].m_d = 1;
  clip[1] = clip[0];
  clip[1].m_OriginX = 40;
  EXPECT_EQ(1, device_->ClipText(2, clip, font, 24, nullptr, 0, 0));
  // The two glyphs do not overlap, so the clip has to be their union. Intersecting them one after
  // the other would leave nothing to fill.
  device_->FillRect(CCA_Rect(0, 0, 80, 40), kBlack);
  EXPECT_GT(Painted(CCA_Rect(0, 0, 30, 40)), 20) << "both glyphs clip in";
  EXPECT_GT(Painted(CCA_Rect(30, 0, 80, 40)), 20);
  EXPECT_EQ(0, Painted(CCA_Rect(20, 0, 38, 40)));
}

}  // namespace
