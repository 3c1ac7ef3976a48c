// Bicubic fitting, quarter turns and saving in a file's own format.
#include <ck_test/solid_picture.h>
#include <ck_test/test_env.h>
#include <w32/picture_ops.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace w32;

namespace {

// Checks scaling, turning and saving on small pictures of one colour, where the expected value of
// a pixel can be stated exactly. The drawing tests read single pixels on either side of an edge.
// The saving test works on files in a temporary directory and judges them by their first bytes, at
// most 16, so a file's name cannot influence the answer.
ImageFormat FormatOfFile(const std::string& path) {
  char head[16] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  return ImageFormatOfData(head, static_cast<size_t>(in.gcount()));
}

}  // namespace

// The scale is the smaller of 100 / 200 and 90 / 100, so the picture becomes 100 x 50. The 40 rows
// left over are split into bands of 20, which rows 5 and 85 fall into.
TEST(PictureOps, FitOnWhiteLetterboxesWithWhiteBands) {
  Image out;
  ASSERT_TRUE(FitOnWhite(ck_test::SolidPicture(200, 100, RGB(200, 0, 0)), 100, 90, &out));
  EXPECT_EQ(out.GetWidth(), 100);
  EXPECT_EQ(out.GetHeight(), 90);
  EXPECT_EQ(out.GetPixel(50, 5), RGB(255, 255, 255));   // band above
  EXPECT_EQ(out.GetPixel(50, 85), RGB(255, 255, 255));  // band below
  EXPECT_EQ(out.GetPixel(50, 45), RGB(200, 0, 0));      // a flat colour stays flat
  ASSERT_TRUE(FitOnWhite(Image(), 10, 10, &out));       // nothing to draw: all white
  EXPECT_EQ(out.GetPixel(5, 5), RGB(255, 255, 255));
}

TEST(PictureOps, BicubicDrawingIsCutAtTheCanvas) {
  Image canvas = ck_test::SolidPicture(10, 10, RGB(255, 255, 255));
  // The 8 x 8 target starts at 6 and would reach 13, but the canvas ends at 9, so the rest is
  // dropped.
  DrawBicubic(ck_test::SolidPicture(4, 4, RGB(0, 0, 255)), &canvas, 6, 6, 8, 8);
  EXPECT_EQ(canvas.GetPixel(9, 9), RGB(0, 0, 255));
  EXPECT_EQ(canvas.GetPixel(5, 5), RGB(255, 255, 255));
}

// Turn 1 is anticlockwise, turn 2 clockwise, and 0 leaves the picture as it is. The marked corner
// tells the two turns apart, since both give a 2 x 3 picture.
TEST(PictureOps, QuarterTurnsMoveCornersAndResolution) {
  Image source = ck_test::SolidPicture(3, 2, RGB(0, 0, 0));
  source.SetPixel(0, 0, RGB(255, 0, 0));  // top left
  source.SetResolution(100, 200);
  struct Case {
    int turn;
    int width, height;
    POINT corner;  // where the top left pixel goes
  } cases[] = {{1, 2, 3, {0, 2}}, {2, 2, 3, {1, 0}}, {0, 3, 2, {0, 0}}};
  for (const Case& c : cases) {
    Image out;
    ASSERT_TRUE(RotateQuarterTurn(source, c.turn, &out));
    EXPECT_EQ(out.GetWidth(), c.width) << c.turn;
    EXPECT_EQ(out.GetHeight(), c.height) << c.turn;
    EXPECT_EQ(out.GetPixel(c.corner.x, c.corner.y), RGB(255, 0, 0)) << c.turn;
    // A quarter turn swaps the axes, so the vertical 200 dpi becomes the horizontal value.
    EXPECT_EQ(out.GetHorizontalResolution(), c.turn ? 200 : 100) << c.turn;
  }
  Image out;
  EXPECT_FALSE(RotateQuarterTurn(Image(), 1, &out));
}

// The content of an existing file wins over its name: the TIFF called .jpg stays a TIFF. The
// extension decides only for a new file, and one it does not know is E_FAIL.
TEST(PictureOps, SavingKeepsTheFormatTheFileHas) {
  std::string dir = ck_test::MakeTempDir("ops");
  std::string misnamed = dir + "/tiff.jpg", fresh = dir + "/new.png";
  Image picture = ck_test::SolidPicture(8, 8, RGB(10, 20, 30));
  ASSERT_TRUE(SUCCEEDED(picture.Save(Utf8ToWide(misnamed).c_str(), ImageFormat::Tiff)));
  ASSERT_TRUE(SUCCEEDED(SaveInOwnFormat(picture, Utf8ToWide(misnamed).c_str())));
  EXPECT_EQ(FormatOfFile(misnamed), ImageFormat::Tiff);
  ASSERT_TRUE(SUCCEEDED(SaveInOwnFormat(picture, Utf8ToWide(fresh).c_str())));
  EXPECT_EQ(FormatOfFile(fresh), ImageFormat::Png);
  EXPECT_EQ(SaveInOwnFormat(picture, Utf8ToWide(dir + "/none.xyz").c_str()), E_FAIL);
  EXPECT_EQ(SaveInOwnFormat(picture, nullptr), E_INVALIDARG);
}
