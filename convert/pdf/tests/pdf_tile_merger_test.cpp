// The image tile merger over real page objects: each page is written as a
// small PDF and walked as the converter walks it, small images offered to
// the merger and the merged images handed out at every flush. Decoding is
// replaced by a table of plain-coloured bitmaps per image stream, so the
// glued pixels can be checked.
#include "pdf/pdf_tile_merger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf_page_fixture.h"

namespace {

using pdf_engine::Bitmap;
using pdf_engine::ClipRef;
using pdf_engine::Matrix;
using pdf_engine::ObjectList;
using pdf_engine::PageObject;
using pdf_test::OnePage;
using pdf_test::StreamObject;

// Colours are 0xAARRGGBB with full alpha, because the tests compare whole GetPixel values, alpha
// included.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// What the stand-in decoder makes of an image stream.
struct FakeImage {
  int width, height, format;
  uint32_t color;      // every row but the first
  bool softMask;       // comes with an 8-bit mask
  int matte;
};

// Image streams by object number. Their first row is white, so a flipped
// tile shows whether its rows were turned over.
const std::map<int, FakeImage>& Streams() {
  // The keys must run on from 5 without a gap. AddStreams appends one object per entry in key
  // order, and the content streams refer to those objects by these numbers, so a new image takes
  // the next free number at the end.
  static const std::map<int, FakeImage> streams = {
      {5, {50, 50, pdf_engine::kBitmapRgb, kRed, false, kNoMatte}},
      {6, {50, 50, pdf_engine::kBitmapRgb, kGreen, false, kNoMatte}},
      {7, {50, 50, pdf_engine::kBitmapRgb, kBlue, false, kNoMatte}},
      {8, {50, 50, pdf_engine::kBitmapRgb, kRed, true, kNoMatte}},
      {9, {50, 50, pdf_engine::kBitmapMask1, kWhite, false, kNoMatte}},
      {10, {50, 100, pdf_engine::kBitmapRgb, kRed, false, kNoMatte}},
      {11, {50, 50, pdf_engine::kBitmap8, kWhite, false, kNoMatte}},
      {12, {50, 50, pdf_engine::kBitmapRgb, kRed, false, 0x808080}},
  };
  return streams;
}

// Resources naming stream N "/IN", and the streams themselves.
void AddStreams(OnePage* page) {
  std::string names;
  for (const auto& entry : Streams()) {
    const int n = entry.first;
    names += "/I" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    const FakeImage& f = entry.second;
    std::string dict = "/Type /XObject /Subtype /Image /Width " +
                       std::to_string(f.width) + " /Height " +
                       std::to_string(f.height);
    // A 1-bit stencil carries no colour of its own, so its dictionary says ImageMask and leaves
    // out the colour space.
    dict += f.format == pdf_engine::kBitmapMask1
                ? " /ImageMask true"
                : " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    // One byte is enough as stream data, since Decode makes the pixels from the table and never
    // reads the stream.
    page->extra.push_back(StreamObject(dict, "x"));
  }
  page->resources = "<< /XObject << " + names + ">> >>";
}

// Fills the bitmap with the colour, then copies a one-row white bitmap over row 0. Where the
// colour is white too, the rows cannot be told apart. Returns null when the bitmap cannot be
// created.
std::unique_ptr<Bitmap> Paint(int width, int height, int format,
                              uint32_t color) {
  auto bitmap = std::make_unique<Bitmap>();
  if (!bitmap->Create(width, height, format)) return nullptr;
  bitmap->Clear(color);
  Bitmap firstRow;
  firstRow.Create(width, 1, format);
  firstRow.Clear(kWhite);
  bitmap->CopyIn(0, 0, firstRow);
  return bitmap;
}

// Drives one merger through whole pages and records what comes out. Walk offers the images, Flush
// collects the merged ones, and Decode supplies the pixels and counts its calls. A test may call
// Walk several times, and the merger with its cached bitmaps lives on between the calls.
class TileMerger : public pdf_test::PdfPageTest {
 protected:
  TileMerger()
      : merger_([this](const PageObject& object, const PageObject*,
                       COFD_PdfDecodedImage* out) {
          return Decode(object, out);
        }) {}

  bool Decode(const PageObject& object, COFD_PdfDecodedImage* out) {
    // Counted before anything can fail, so a failed decode counts as well. Tests compare the count
    // with the number of uses to see which ones came from the cache.
    ++decodes_;
    const pdf_engine::Image& image = *object.image->image;
    // An image outside the table, such as an inline one, becomes a plain green bitmap of its own
    // declared size.
    FakeImage f{image.width(), image.height(), pdf_engine::kBitmapRgb,
                kGreen, false, kNoMatte};
    auto found = Streams().find(image.object_number());
    if (found != Streams().end()) f = found->second;
    if (image.width() == 13) return false;  // a stream that cannot decode
    out->bitmap = Paint(f.width, f.height, f.format, f.color);
    if (f.softMask) {
      out->mask = Paint(f.width, f.height, pdf_engine::kBitmapMask8, kWhite);
    }
    out->matte = f.matte;
    return out->bitmap != nullptr;
  }

  // Hands out every merged image, as the converter's flush does.
  void Flush() {
    // False means no tiles are waiting, so a flush at any point of the walk is harmless.
    if (!merger_.BeginMerge()) return;
    ClipRef clip;
    Matrix orientation;
    // Each call hands out one merged image and fills in its clip and orientation, and null ends
    // the loop. Both outputs are reused by the next call, so they are copied into the lists first.
    while (auto image = merger_.NextMergedImage(&clip, &orientation)) {
      clips_.push_back(clip);
      orientations_.push_back(orientation);
      images_.push_back(std::move(image));
      // Describes the stored image, because the local pointer is empty after the move.
      walk_.push_back(Describe(*images_.back()));
    }
  }

  static std::string Box(const pdf_engine::Rect& r) {
    // %g prints at most 13 characters per number, so four numbers, three commas and the terminator
    // need 56 at the most.
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", r.left, r.bottom,
                  r.right, r.top);
    return text;
  }
  static std::string Describe(const COFD_PdfImageTile& image) {
    // The size is in pixels and the box in page units, so the two can differ: stream 10 has 50x100
    // pixels but fills a 50 by 50 box.
    return std::to_string(image.bitmap->width()) + "x" +
           std::to_string(image.bitmap->height()) + " " + Box(image.box);
  }

  // The page walk over small images: what was handed out, in paint order,
  // "alone" for images the converter draws on their own.
  std::string Walk(const std::string& content) {
    OnePage page;
    AddStreams(&page);
    page.media_box = "[0 0 400 400]";
    page.content = content;
    for (const auto& object : Open(page).objects) {
      if (object->kind != pdf_engine::kKindImage) {
        // Anything that is not an image paints over what came before it, so the waiting tiles must
        // go out first to keep the paint order.
        Flush();
        continue;
      }
      // The callback lets the merger ask for a flush in the middle of an offer, when the waiting
      // run has to go out before the new tile is taken.
      switch (merger_.OfferImage(*object, nullptr, [this] { Flush(); })) {
        case kTileRefused:
          // The run painted before the refused image is handed out ahead of it, which gives the
          // order strip, alone, strip.
          Flush();
          walk_.push_back("alone " + Box(object->box));
          break;
        case kTileDropped:
          // There is no flush here: a dropped image paints nothing, so the run may go on with the
          // next tile.
          walk_.push_back("dropped");
          break;
        default:
          break;
      }
    }
    // No later object follows the last run to push it out.
    Flush();
    std::string text;
    for (const std::string& step : walk_) {
      text += (text.empty() ? "" : " | ") + step;
    }
    // Only the text log starts afresh. The images, clips, orientations and decode count add up
    // over the walks of one test.
    walk_.clear();
    return text;
  }

  COFD_PdfTileMerger merger_;
  int decodes_ = 0;
  std::vector<std::string> walk_;
  std::vector<std::unique_ptr<COFD_PdfImageTile>> images_;
  // Filled in step with images_, so equal indexes belong together until a test clears only one of
  // the lists.
  std::vector<ClipRef> clips_;
  std::vector<Matrix> orientations_;
};

// Stream n drawn 50 points square with its lower-left corner at (x, y).
std::string Tile(int n, int x, int y) {
  // An image fills the unit square, so the matrix scales it to 50 by 50 and moves it to (x, y).
  // The q and Q pair keeps one tile's matrix from reaching the next.
  return "q 50 0 0 50 " + std::to_string(x) + " " + std::to_string(y) +
         " cm /I" + std::to_string(n) + " Do Q ";
}
// The same upside down: rows run bottom up.
std::string FlippedTile(int n, int x, int y) {
  // The negative height runs down from y + 50, so the box is the same as that of Tile. For y = 0
  // the unit square's bottom lands on 50 and its top on 0.
  return "q 50 0 0 -50 " + std::to_string(x) + " " + std::to_string(y + 50) +
         " cm /I" + std::to_string(n) + " Do Q ";
}
std::string Row(int n, int y, int count) {
  std::string row;
  for (int i = 0; i < count; ++i) row += Tile(n, 50 * i, y);
  return row;
}

TEST_F(TileMerger, MergerCases) {
  // The clip covers the whole 400 by 400 page and cuts nothing off, so only the identity of the
  // clip state can make a difference.
  const std::string clip = "0 0 400 400 re W n ";
  struct Case {
    const char* what;
    std::string content;
    const char* handedOut;
  } cases[] = {
      {"four tiles in a row", Row(5, 0, 4), "200x50 0,0,200,50"},
      {"a second row below is handed out apart", Row(5, 50, 4) + Row(6, 0, 4),
       "200x50 0,50,200,100 | 200x50 0,0,200,50"},
      {"T1, T2 to its right, T0 to its left",
       Tile(5, 50, 0) + Tile(6, 100, 0) + Tile(7, 0, 0), "150x50 0,0,150,50"},
      {"a column glued downwards", Tile(5, 0, 100) + Tile(6, 0, 50) + Tile(7, 0, 0),
       "50x150 0,0,50,150"},
      {"a column glued upwards", Tile(5, 0, 0) + Tile(6, 0, 50),
       "50x100 0,0,50,100"},
      {"a tile with a soft mask stays single",
       Tile(5, 0, 0) + Tile(8, 50, 0) + Tile(6, 100, 0),
       "50x50 0,0,50,50 | alone 50,0,100,50 | 50x50 100,0,150,50"},
      {"a flipped tile after unflipped ones starts a new run",
       Tile(5, 0, 0) + Tile(6, 50, 0) + FlippedTile(7, 100, 0) +
           FlippedTile(7, 150, 0),
       "100x50 0,0,100,50 | 100x50 100,0,200,50"},
      {"one clip state shares a strip",
       "q " + clip + Tile(5, 0, 0) + Tile(6, 50, 0) + "Q ",
       "100x50 0,0,100,50"},
      {"two clip states with equal paths never share a strip",
       "q " + clip + Tile(5, 0, 0) + "Q q " + clip + Tile(6, 50, 0) + "Q ",
       "50x50 0,0,50,50 | 50x50 50,0,100,50"},
      {"masks painted in one colour are merged",
       "1 0 0 rg " + Tile(9, 0, 0) + Tile(9, 50, 0), "100x50 0,0,100,50"},
      {"masks painted in two colours are not merged",
       "1 0 0 rg " + Tile(9, 0, 0) + "0 0 1 rg " + Tile(9, 50, 0),
       "50x50 0,0,50,50 | 50x50 50,0,100,50"},
      {"another bitmap format is not merged", Tile(5, 0, 0) + Tile(11, 50, 0),
       "50x50 0,0,50,50 | 50x50 50,0,100,50"},
      {"another matte is not merged", Tile(5, 0, 0) + Tile(12, 50, 0),
       "50x50 0,0,50,50 | 50x50 50,0,100,50"},
      {"more pixels across the row are not glued",
       Tile(5, 0, 0) + Tile(10, 50, 0),
       "50x50 0,0,50,50 | 50x100 50,0,100,50"},
      {"tiles apart end the run", Tile(5, 0, 0) + Tile(6, 60, 0),
       "50x50 0,0,50,50 | 50x50 60,0,110,50"},
      {"another object flushes the run",
       Tile(5, 0, 0) + "0 0 1 1 re f " + Tile(6, 50, 0),
       "50x50 0,0,50,50 | 50x50 50,0,100,50"},
      {"an 8 by 2 mosaic painted row by row", Row(5, 50, 8) + Row(5, 0, 8),
       "400x50 0,50,400,100 | 400x50 0,0,400,50"},
  };
  // A strip can grow at either end: tiles at 50, 100 and then 0 give boxes 50 to 100, 50 to 150
  // and finally 0 to 150. In the mosaic the first row reaches 0 to 400, and the next tile, 0 to 50
  // below it, does not share both sides of that strip, so a second strip begins.
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.content), c.handedOut) << c.what;
    // All cases share one merger, so a tile left waiting would also turn up in the next case.
    EXPECT_FALSE(merger_.HasPendingTiles()) << c.what;
  }
}

TEST_F(TileMerger, GluedPixelsFollowThePage) {
  Walk(Tile(5, 50, 0) + Tile(6, 100, 0) + Tile(7, 0, 0));
  ASSERT_EQ(images_.size(), 1u);
  const Bitmap& glued = *images_[0]->bitmap;
  EXPECT_EQ(glued.format(), pdf_engine::kBitmapRgb);
  // Paint order is red, green, blue, but page order from the left is blue, red, green, in columns
  // 0 to 49, 50 to 99 and 100 to 149. Row 25 stays clear of the white first row.
  EXPECT_EQ(glued.GetPixel(25, 25), kBlue);
  EXPECT_EQ(glued.GetPixel(75, 25), kRed);
  EXPECT_EQ(glued.GetPixel(125, 25), kGreen);
  EXPECT_FALSE(images_[0]->mask);
  EXPECT_EQ(images_[0]->matte, kNoMatte);

  // Upwards: the first tile is the lowest, so it ends at the bottom.
  images_.clear();
  Walk(Tile(5, 0, 0) + Tile(6, 0, 50));
  ASSERT_EQ(images_.size(), 1u);
  EXPECT_EQ(images_[0]->bitmap->GetPixel(25, 25), kGreen);
  EXPECT_EQ(images_[0]->bitmap->GetPixel(25, 75), kRed);
}

TEST_F(TileMerger, HandsOutClipAndOrientation) {
  Walk("q 0 0 400 400 re W n " + FlippedTile(5, 0, 0) + FlippedTile(6, 50, 0) +
       "Q " + Tile(7, 0, 100));
  // The second tile differs in clip and orientation and also lies apart, so it cannot join the
  // strip.
  ASSERT_EQ(images_.size(), 2u);
  ASSERT_TRUE(clips_[0]);
  ASSERT_EQ(clips_[0]->paths.size(), 1u);
  // A null clip means none was in force, as Q had ended the clipped state before this tile.
  EXPECT_FALSE(clips_[1]);
  // The orientation keeps only the direction of the axes: the 50 point scale and the position are
  // gone, and the -1 marks the flip.
  EXPECT_TRUE(IsSameMatrix(orientations_[0], {1, 0, 0, -1, 0, 0}));
  EXPECT_TRUE(IsSameMatrix(orientations_[1], {1, 0, 0, 1, 0, 0}));
}

TEST_F(TileMerger, FlippedRowsAreTurnedOverAndCachedApart) {
  // One stream drawn upright, upside down, then upright again.
  Walk(Tile(5, 0, 0) + FlippedTile(5, 200, 200) + Tile(5, 300, 300));
  ASSERT_EQ(images_.size(), 3u);
  EXPECT_EQ(images_[0]->bitmap->GetPixel(10, 0), kWhite);
  EXPECT_EQ(images_[1]->bitmap->GetPixel(10, 0), kRed);
  EXPECT_EQ(images_[1]->bitmap->GetPixel(10, 49), kWhite);
  // The upright use after the flipped one is not shown upside down.
  EXPECT_EQ(images_[2]->bitmap->GetPixel(10, 0), kWhite);
  // Three uses need two decodes, one for each orientation, and the last upright use takes the
  // cached upright bitmap.
  EXPECT_EQ(decodes_, 2);
  EXPECT_EQ(merger_.CachedBitmapCount(), 2u);
}

TEST_F(TileMerger, FlippedTilesGlueInPageOrder) {
  Walk(FlippedTile(5, 0, 50) + FlippedTile(6, 0, 0));
  ASSERT_EQ(images_.size(), 1u);
  const Bitmap& glued = *images_[0]->bitmap;
  // Stops the test here if the strip is too short, because the checks below read up to row 99.
  ASSERT_EQ(glued.height(), 100);
  // Each flipped tile has its first row at the bottom.
  EXPECT_EQ(glued.GetPixel(10, 49), kWhite);
  EXPECT_EQ(glued.GetPixel(10, 25), kRed);
  EXPECT_EQ(glued.GetPixel(10, 99), kWhite);
  EXPECT_EQ(glued.GetPixel(10, 75), kGreen);
}

TEST_F(TileMerger, HandedOutBitmapsBelongToTheirImage) {
  Walk(Tile(5, 0, 0));
  ASSERT_EQ(images_.size(), 1u);
  images_[0]->bitmap->Clear(kBlack);  // the receiver may alter it
  Walk(Tile(5, 0, 0));
  ASSERT_EQ(images_.size(), 2u);
  // Red shows that blackening the first image did not reach the cached bitmap. This proves
  // something only together with the decode count of 1, since a second decode would give red too.
  EXPECT_EQ(images_[1]->bitmap->GetPixel(10, 10), kRed);
  EXPECT_EQ(decodes_, 1);
}

TEST_F(TileMerger, StencilTilesKeepTheirFillColour) {
  Walk("1 0 0 rg " + Tile(9, 0, 0) + Tile(9, 50, 0) + "0.5 g " + Tile(5, 0, 100));
  ASSERT_EQ(images_.size(), 2u);
  ASSERT_TRUE(images_[0]->colorState);
  EXPECT_EQ(images_[0]->colorState->rgb, 0xFF0000);
  EXPECT_EQ(images_[0]->bitmap->format(), pdf_engine::kBitmapMask1);
  EXPECT_FALSE(images_[1]->colorState);  // only masks keep it
}

TEST_F(TileMerger, InlineImagesAreDecodedEachTime) {
  const std::string inlineImage =
      "BI /W 40 /H 40 /CS /RGB /BPC 8 /F /AHx ID 00> EI ";
  EXPECT_EQ(Walk("q 40 0 0 40 0 0 cm " + inlineImage + "Q q 40 0 0 40 40 0 cm " +
                 inlineImage + "Q"),
            "80x40 0,0,80,40");
  // An inline image is not an indirect object and has no number of its own to be cached under, so
  // both uses decode and the cache stays empty.
  EXPECT_EQ(decodes_, 2);
  EXPECT_EQ(merger_.CachedBitmapCount(), 0u);
}

TEST_F(TileMerger, UndecodableImagesAreDropped) {
  // The failing image lies between two tiles that touch. The log shows "dropped" first because the
  // strip is still waiting then and goes out, whole, at the final flush.
  EXPECT_EQ(Walk(Tile(5, 0, 0) + "q 13 0 0 13 50 0 cm BI /W 13 /H 13 /CS /G "
                 "/BPC 8 /F /AHx ID 00> EI Q " + Tile(6, 50, 0)),
            "dropped | 100x50 0,0,100,50");
}

TEST_F(TileMerger, TileSizedImagesAreNarrowOrLow) {
  OnePage page;
  page.content =
      "BI /W 100 /H 900 /CS /G /BPC 8 /F /AHx ID 00> EI "
      "BI /W 900 /H 100 /CS /G /BPC 8 /F /AHx ID 00> EI "
      "BI /W 101 /H 101 /CS /G /BPC 8 /F /AHx ID 00> EI ";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 3u);
  // One side of at most 100 pixels is enough, however long the other is; 101 by 101 fails on both.
  EXPECT_TRUE(IsTileSizedImage(*objects[0]->image->image));
  EXPECT_TRUE(IsTileSizedImage(*objects[1]->image->image));
  EXPECT_FALSE(IsTileSizedImage(*objects[2]->image->image));
}

TEST_F(TileMerger, NothingToHandOut) {
  EXPECT_FALSE(merger_.BeginMerge());
  ClipRef clip;
  Matrix orientation;
  // Asking for an image after BeginMerge returned false gives null.
  EXPECT_FALSE(merger_.NextMergedImage(&clip, &orientation));
  std::unique_ptr<COFD_PdfImageTile> none;
  PageObject object;
  EXPECT_FALSE(merger_.AddTile(&none, object));
  EXPECT_FALSE(merger_.MakeTile(object, nullptr));  // not an image
}

TEST_F(TileMerger, RefusedTileIsLeftWithTheCaller) {
  OnePage page;
  AddStreams(&page);
  page.content = Tile(8, 0, 0);
  const PageObject& object = *Open(page).objects.at(0);
  auto tile = merger_.MakeTile(object, nullptr);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(tile->mask);
  // AddTile takes the address of the owning pointer. On refusal the pointer keeps the tile with
  // its bitmap and mask, so the caller can still draw the image alone.
  EXPECT_FALSE(merger_.AddTile(&tile, object));
  ASSERT_TRUE(tile);
  EXPECT_TRUE(tile->bitmap);
  EXPECT_FALSE(merger_.HasPendingTiles());
}

// Without a decoder of its own the merger decodes through the engine.
TEST_F(TileMerger, DecodesThroughTheEngineByDefault) {
  // Repeats one pixel for a 2 by 2 image. The pixel strings are built with an explicit length of
  // 3, because they hold zero bytes that would otherwise end them early.
  auto rgb = [](const std::string& pixel) {
    std::string data;
    for (int i = 0; i < 4; ++i) data += pixel;
    return data;
  };
  const std::string image =
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 "
      "/ColorSpace /DeviceRGB /BitsPerComponent 8";
  OnePage page;
  // The extra objects are numbered from 5 in list order. The mask, object 8, needs no name here,
  // as it is reached through /SMask.
  page.resources = "<< /XObject << /R 5 0 R /B 6 0 R /M 7 0 R >> >>";
  page.extra = {
      StreamObject(image, rgb(std::string("\xff\x00\x00", 3))),
      StreamObject(image, rgb(std::string("\x00\x00\xff", 3))),
      StreamObject(image + " /SMask 8 0 R", rgb(std::string("\x00\xff\x00", 3))),
      StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                   "/ColorSpace /DeviceGray /BitsPerComponent 8",
                   "\x80\x80\x80\x80"),
  };
  // The images touch at x = 2 and x = 4, so the third is refused for its mask and not for a gap.
  page.content =
      "q 2 0 0 2 0 0 cm /R Do Q q 2 0 0 2 2 0 cm /B Do Q "
      "q 2 0 0 2 4 0 cm /M Do Q";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 3u);

  // A merger of its own, because merger_ was built with the table's decoder.
  COFD_PdfTileMerger merger;
  auto tile = merger.MakeTile(*objects[0], nullptr);
  ASSERT_TRUE(tile);
  EXPECT_TRUE(merger.AddTile(&tile, *objects[0]));
  tile = merger.MakeTile(*objects[1], nullptr);
  ASSERT_TRUE(tile);
  EXPECT_TRUE(merger.AddTile(&tile, *objects[1]));
  // The soft-masked image comes with its mask and is never glued.
  tile = merger.MakeTile(*objects[2], nullptr);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(tile->mask);
  EXPECT_FALSE(merger.AddTile(&tile, *objects[2]));

  ASSERT_TRUE(merger.BeginMerge());
  ClipRef clip;
  Matrix orientation;
  auto glued = merger.NextMergedImage(&clip, &orientation);
  ASSERT_TRUE(glued);
  ASSERT_EQ(glued->bitmap->width(), 4);
  ASSERT_EQ(glued->bitmap->height(), 2);
  // The alpha byte is masked off, so only the colour is compared. Pixel (3, 1) is the far corner
  // of the blue tile.
  EXPECT_EQ(glued->bitmap->GetPixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(glued->bitmap->GetPixel(3, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(merger.NextMergedImage(&clip, &orientation));
  // The refused image is cached as well, and its mask does not count as an entry of its own.
  EXPECT_EQ(merger.CachedBitmapCount(), 3u);
}

}  // namespace
