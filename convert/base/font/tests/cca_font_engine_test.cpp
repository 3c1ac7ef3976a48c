#include "base/font/cca_font_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_stream.h"
#include "base/cca_dib.h"
#include "base/cca_path.h"
#include "font_test_util.h"

namespace {

using font_test::Bytes;
using font_test::Font;

// A face over bytes that the test keeps alive.
class EngineTest : public font_test::FontTest {
 protected:
  CA_FontFace Load(const std::string& name, int index = 0) {
    data_.push_back(std::unique_ptr<std::string>(new std::string(Font(name))));
    const std::string& bytes = *data_.back();
    CA_FontFace face = Engine()->LoadFaceFromMemory(Bytes(bytes), static_cast<int>(bytes.size()), index);
    if (face) faces_.push_back(face);
    return face;
  }
  void TearDown() override {
    for (CA_FontFace face : faces_) Engine()->ReleaseFace(face);
    FontTest::TearDown();
  }

  std::vector<std::unique_ptr<std::string>> data_;
  std::vector<CA_FontFace> faces_;
};

TEST_F(EngineTest, MetricsInThousandthsOfAnEm) {
  struct Case {
    const char* file;
    int advance, ascent, descent;
    CCA_Rect glyphBox;
  };
  const Case cases[] = {
      // 500 of 1000 units; the box runs from 50 to 500, 0 to 500.
      {"plain.ttf", 500, 800, -200, CCA_Rect(100, 0, 500, 500)},
      // 1024 of 2048 units gives the same 500.
      {"em2048.ttf", 500, 799, -200, CCA_Rect(99, 0, 500, 500)},
  };
  for (const Case& c : cases) {
    CA_FontFace face = Load(c.file);
    ASSERT_NE(nullptr, face) << c.file;
    const uint32_t glyph = Engine()->CharToGlyph(face, 'A');
    EXPECT_NE(0u, glyph) << c.file;
    EXPECT_EQ(c.advance, Engine()->GetGlyphWidth(face, glyph)) << c.file;
    EXPECT_EQ(c.ascent, Engine()->GetAscent(face)) << c.file;
    EXPECT_EQ(c.descent, Engine()->GetDescent(face)) << c.file;
    EXPECT_EQ(c.glyphBox, Engine()->GetGlyphBBox(face, glyph)) << c.file;
    EXPECT_EQ(CA_CHARMAP_UNICODE, Engine()->GetCharmapEncoding(face)) << c.file;
    // A glyph past the end cannot be loaded.
    EXPECT_EQ(0, Engine()->GetGlyphWidth(face, 999)) << c.file;
    EXPECT_EQ(CCA_Rect(), Engine()->GetGlyphBBox(face, 999)) << c.file;
  }
}

TEST_F(EngineTest, NamesAndStyles) {
  CA_FontFace plain = Load("plain.ttf");
  CA_FontFace bold = Load("bold.ttf");
  ASSERT_TRUE(plain && bold);
  EXPECT_STREQ("Test Plain", Engine()->GetFamilyName(plain).GetCStr());
  EXPECT_STREQ("TestPlain-Regular", Engine()->GetPostScriptName(plain).GetCStr());
  EXPECT_FALSE(Engine()->IsBold(plain));
  EXPECT_TRUE(Engine()->IsBold(bold));
  EXPECT_FALSE(Engine()->IsItalic(bold));
  EXPECT_TRUE(Engine()->GetFamilyName(nullptr).IsEmpty());
}

TEST_F(EngineTest, Gb2312MapLooksUpTheGbkCode) {
  CA_FontFace face = Load("gb2312.ttf");
  ASSERT_NE(nullptr, face);
  EXPECT_EQ(CA_CHARMAP_GB2312, Engine()->GetCharmapEncoding(face));
  // U+4E2D is GBK D6 D0, looked up as 0xD6D0: the glyph "zhong" (index 2).
  EXPECT_EQ(2u, Engine()->CharToGlyph(face, 0x4E2D));
  EXPECT_EQ(1u, Engine()->CharToGlyph(face, 'A'));
  EXPECT_EQ(0u, Engine()->CharToGlyph(face, 0x00E9));    // not in GB2312's map here
  EXPECT_EQ(0u, Engine()->CharToGlyph(face, 0x1F600));  // beyond 16 bits
}

TEST_F(EngineTest, CollectionFacesByIndexAndFromStreams) {
  const std::string ttc = Font("pair.ttc");
  std::unique_ptr<ICA_StreamReader> reader(
      CA_CreateMemoryStreamReader(Bytes(ttc), static_cast<int>(ttc.size()), false));
  struct Case {
    int index;
    const char* family;
  };
  for (const Case& c : {Case{0, "Pair One"}, Case{1, "Pair Two"}}) {
    CA_FontFace face = Engine()->LoadFaceFromStream(reader.get(), c.index);
    ASSERT_NE(nullptr, face) << c.index;
    EXPECT_STREQ(c.family, Engine()->GetFamilyName(face).GetCStr());
    std::unique_ptr<CCA_Path> path(Engine()->GetGlyphPath(face, Engine()->CharToGlyph(face, 'A'), 0, false));
    EXPECT_NE(nullptr, path);
    Engine()->ReleaseFace(face);
  }
  EXPECT_EQ(nullptr, Engine()->LoadFaceFromStream(reader.get(), 2));
}

TEST_F(EngineTest, BadDataGivesNoFace) {
  testing::internal::CaptureStdout();
  const std::string junk(200, 'x');
  EXPECT_EQ(nullptr, Engine()->LoadFaceFromMemory(Bytes(junk), static_cast<int>(junk.size()), 0));
  EXPECT_EQ(nullptr, Engine()->LoadFaceFromMemory(nullptr, 0, 0));
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(Bytes(junk), 10, false));
  EXPECT_EQ(nullptr, Engine()->LoadFaceFromStream(reader.get(), 0));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(" There is some error when New Face "));
}

// Kinds of a path's points, in order.
std::vector<int> Kinds(const CCA_Path& path) {
  std::vector<int> kinds;
  for (int i = 0; i < path.GetPointCount(); ++i) kinds.push_back(path.GetPoint(i).flags);
  return kinds;
}

TEST_F(EngineTest, OutlinesInEmUnitsWithYDown) {
  CA_FontFace face = Load("plain.ttf");
  ASSERT_NE(nullptr, face);
  std::unique_ptr<CCA_Path> path(Engine()->GetGlyphPath(face, Engine()->CharToGlyph(face, 'A'), 0, false));
  ASSERT_NE(nullptr, path);
  // Move, line, the quadratic side as a cubic, a line, and the line back
  // to the start, which carries the close bit.
  const std::vector<int> kinds = {0x100, 0x200, 0x800, 0, 0, 0x200, 0x200 | 2};
  EXPECT_EQ(kinds, Kinds(*path));
  // Coordinates are those of the 64-pixel em, so within 1/4096 of the units.
  const double tolerance = 1.0 / 4096;
  EXPECT_NEAR(0.1, path->GetPoint(0).x, tolerance);
  EXPECT_FLOAT_EQ(0.0f, path->GetPoint(0).y);
  // The conic from (0.4, 0) over (0.5, -0.25) to (0.4, -0.5).
  EXPECT_NEAR((2 * 0.5 + 0.4) / 3, path->GetPoint(2).x, tolerance);
  EXPECT_NEAR((2 * -0.25 + 0) / 3, path->GetPoint(2).y, tolerance);
  EXPECT_NEAR((2 * -0.25 - 0.5) / 3, path->GetPoint(3).y, tolerance);
  EXPECT_NEAR(-0.5, path->GetPoint(4).y, tolerance);
  CCA_RectF box = path->GetBoundingBox();
  EXPECT_NEAR(-0.5, box.top, tolerance);
  EXPECT_NEAR(0.0, box.bottom, tolerance);

  CA_FontFace cubic = Load("cubic.otf");
  ASSERT_NE(nullptr, cubic);
  std::unique_ptr<CCA_Path> curve(Engine()->GetGlyphPath(cubic, Engine()->CharToGlyph(cubic, 'A'), 0, false));
  ASSERT_NE(nullptr, curve);
  EXPECT_EQ((std::vector<int>{0x100, 0x200, 0x800, 0, 0, 0x200, 0x200 | 2}), Kinds(*curve));
  EXPECT_NEAR(0.55, curve->GetPoint(2).x, tolerance);
  EXPECT_NEAR(-0.1, curve->GetPoint(2).y, tolerance);

  EXPECT_EQ(nullptr, Engine()->GetGlyphPath(face, 999, 0, false));
  EXPECT_EQ(nullptr, Engine()->GetGlyphPath(nullptr, 1, 0, false));
}

TEST_F(EngineTest, SyntheticBoldAndSlant) {
  CA_FontFace face = Load("plain.ttf");
  CA_FontFace bold = Load("bold.ttf");
  ASSERT_TRUE(face && bold);
  auto box = [&](CA_FontFace f, int weight, bool italic) {
    std::unique_ptr<CCA_Path> path(Engine()->GetGlyphPath(f, 1, weight, italic));
    return path ? path->GetBoundingBox() : CCA_RectF();
  };
  const CCA_RectF plain = box(face, 0, false);
  // Weight 400 emboldens by nothing.
  const CCA_RectF normal = box(face, 400, false);
  EXPECT_FLOAT_EQ(plain.left, normal.left);
  EXPECT_FLOAT_EQ(plain.right, normal.right);
  // 700: 56 x 0.6 x 3 = 100 units of 26.6 wider, 50 taller (the box
  // holds control points, which move a little less).
  const CCA_RectF heavy = box(face, 700, false);
  EXPECT_NEAR(plain.right - plain.left + 100.0 / 4096, heavy.right - heavy.left, 5.0 / 4096);
  EXPECT_NEAR(plain.bottom - plain.top + 50.0 / 4096, heavy.bottom - heavy.top, 5.0 / 4096);
  // Under 400 thins.
  const CCA_RectF light = box(face, 300, false);
  EXPECT_LT(light.right - light.left, plain.right - plain.left);
  // A bold face is not emboldened again.
  const CCA_RectF boldPlain = box(bold, 0, false), boldHeavy = box(bold, 700, false);
  EXPECT_FLOAT_EQ(boldPlain.right, boldHeavy.right);
  // Slant leans the top to the right (y grows downwards, so up is negative).
  const CCA_RectF slanted = box(face, 0, true);
  EXPECT_GT(slanted.right, plain.right);
  EXPECT_FLOAT_EQ(plain.top, slanted.top);
}

TEST_F(EngineTest, RenderedGlyphBitmaps) {
  CA_FontFace face = Load("plain.ttf");
  ASSERT_NE(nullptr, face);
  struct Case {
    int mode;
    int format;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 3}}) {
    CCA_Point origin(-1, -1);
    std::unique_ptr<CCA_Dib> dib(Engine()->RenderGlyph(face, 1, 100, 0, 0, 100, c.mode, 0, false, &origin));
    ASSERT_NE(nullptr, dib) << c.mode;
    EXPECT_EQ(c.format, dib->GetFormat());
    // The box 10..50 wide and 0..50 high at 100 pixels per em.
    EXPECT_NEAR(40, dib->GetWidth(), 1);
    EXPECT_NEAR(50, dib->GetHeight(), 1);
    EXPECT_EQ(10, origin.x);
    EXPECT_EQ(50, origin.y);
    const uint8_t middle = dib->GetScanline(dib->GetHeight() / 2)[c.mode == 0 ? 0 : dib->GetWidth() / 4];
    EXPECT_NE(0, middle);
  }
  // Flipped by the matrix: b and c turn with the y axis.
  CCA_Point origin;
  std::unique_ptr<CCA_Dib> flipped(Engine()->RenderGlyph(face, 1, 100, 0, 0, -100, 1, 0, false, &origin));
  ASSERT_NE(nullptr, flipped);
  EXPECT_EQ(0, origin.y);
  // Nothing to draw, or a matrix fixed point cannot hold.
  const uint32_t space = Engine()->CharToGlyph(face, ' ');
  EXPECT_EQ(nullptr, Engine()->RenderGlyph(face, space, 100, 0, 0, 100, 1, 0, false, &origin));
  EXPECT_EQ(nullptr, Engine()->RenderGlyph(face, 999, 100, 0, 0, 100, 1, 0, false, &origin));
  EXPECT_EQ(nullptr, Engine()->RenderGlyph(face, 1, NAN, 0, 0, 100, 1, 0, false, &origin));
  EXPECT_EQ(nullptr, Engine()->RenderGlyph(face, 1, 1e30f, 0, 0, 100, 1, 0, false, &origin));
  EXPECT_EQ(nullptr, Engine()->RenderGlyph(face, 1, 100, 0, 0, 100, 2, 0, false, &origin));
}

}  // namespace
