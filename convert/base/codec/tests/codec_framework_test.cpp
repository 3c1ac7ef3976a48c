/*
 * Checks the parts shared by the codecs: the factory that turns type codes into decoders and
 * encoders, CA_DecodeImage on a stream reader, and the reductions to 1-bit and to palette bitmaps.
 * The reductions are tested directly on small bitmaps made in memory. Expected values can be
 * worked out by hand, except for the photo, where a share of the pixels may be off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "codec_test_util.h"
#include "dib_test_util.h"

using codec_test::CodecTest;
using dib_test::Bit;
using dib_test::Make;

namespace {

using CodecFramework = CodecTest;

// Decoders exist for codes 1 to 9, but encoders are missing for 2, 4 and 9. Code that picks a type
// for writing must be ready for a null encoder even if the type can be read.
TEST_F(CodecFramework, FactoryCodes) {
  for (int type : {1, 3, 5, 6, 7, 8}) {
    EXPECT_NE(nullptr, std::unique_ptr<ICA_ImageDecoder>(Module()->CreateImageDecoder(type))) << type;
    EXPECT_NE(nullptr, std::unique_ptr<ICA_ImageEncoder>(Module()->CreateImageEncoder(type))) << type;
  }
  for (int type : {2, 4, 9, 0, 10, -1})
    EXPECT_EQ(nullptr, std::unique_ptr<ICA_ImageEncoder>(Module()->CreateImageEncoder(type))) << type;
  for (int type = 1; type <= 9; ++type)
    EXPECT_NE(nullptr, std::unique_ptr<ICA_ImageDecoder>(Module()->CreateImageDecoder(type))) << type;
  for (int type : {0, 10, -1})
    EXPECT_EQ(nullptr, std::unique_ptr<ICA_ImageDecoder>(Module()->CreateImageDecoder(type))) << type;
}

TEST_F(CodecFramework, DecodeImageLeavesTheReaderWhereItWas) {
  auto picture = Make(3, 2, 5);
  picture->SetPixel(2, 1, 0xFF102030);
  const std::string png = Encode(6, picture.get());
  ASSERT_FALSE(png.empty());
  const std::string unknown = "this is no picture at all, only words";
  struct Case {
    std::string bytes;
    // Type 0 leaves it to CA_DecodeImage to recognise the format, whereas any other code here
    // names the decoder, so a PNG offered as type 3 fails. The picture begins at start and not at
    // the beginning of the stream, as the six letters of "prefix" show.
    int start, type;
    bool decodes;
  } cases[] = {
      {unknown, 3, 0, false}, {"prefix" + png, 6, 0, true}, {"prefix" + png, 6, 6, true},
      {png, 0, 3, false},     {std::string(), 0, 0, false},
  };
  for (const Case& c : cases) {
    // The bytes live in the table, which outlasts the reader.
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()), false));
    ASSERT_TRUE(reader->SetPosition(c.start));
    std::unique_ptr<CCA_Dib> dib(CA_DecodeImage(reader.get(), c.type));
    EXPECT_EQ(c.decodes, dib != nullptr) << c.type << " at " << c.start;
    // The position has to be restored after success and failure alike, so that a caller can try
    // again from the same place.
    EXPECT_EQ(c.start, reader->GetPosition());
    if (dib) {
      EXPECT_EQ(0xFF102030u, dib->GetPixel(2, 1));
    }
  }
  EXPECT_EQ(nullptr, CA_DecodeImage(nullptr, 6));
}

// Two separate groups give the value just above the darker one: 20 and 200 give 21, and 10, 12,
// 240, 250 give 13. A single value gives itself, the neighbours 100 and 101 give 100, and an empty
// histogram gives 0.
TEST(CA_OtsuThreshold, Histograms) {
  struct Case {
    std::vector<std::pair<int, int>> bins;  // value, count
    int expect;
  } cases[] = {
      {{{77, 10}}, 77},
      {{{100, 5}, {101, 9}}, 100},
      {{{20, 50}, {200, 50}}, 21},
      {{{10, 30}, {12, 30}, {240, 30}, {250, 30}}, 13},
      {{}, 0},
  };
  for (const Case& c : cases) {
    int histogram[256] = {0};
    for (auto& bin : c.bins) histogram[bin.first] = bin.second;
    EXPECT_EQ(c.expect, CA_OtsuThreshold(histogram));
  }
}

// A set bit is white. The results fit a rule where grey at or above the threshold turns white: 30
// and 220 are split, while a flat 128 and the pair 100 and 101 come out white on both halves.
TEST(CA_BinarizeImage, GreyImages) {
  struct Case {
    int a, b;  // left half, right half grey
    int method;
    int leftBit, rightBit;
  } cases[] = {
      {128, 128, 0, 1, 1}, {100, 101, 0, 1, 1}, {30, 220, 0, 0, 1},
      {220, 30, 0, 1, 0},  {30, 220, 1, 0, 1},
  };
  for (const Case& c : cases) {
    auto grey = Make(8, 6, 4);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) grey->GetScanline(y)[x] = static_cast<uint8_t>(x < 4 ? c.a : c.b);
    std::unique_ptr<CCA_Dib> bw(CA_BinarizeImage(grey.get(), c.method));
    ASSERT_NE(nullptr, bw);
    EXPECT_EQ(2, bw->GetFormat());
    EXPECT_EQ(0xFF000000u, bw->GetPaletteEntry(0));
    EXPECT_EQ(0xFFFFFFFFu, bw->GetPaletteEntry(1));
    // Opposite corners are read, one from each half, so a swapped or shifted row would show.
    EXPECT_EQ(c.leftBit, Bit(*bw, 0, 0)) << c.a << "/" << c.b << " method " << c.method;
    EXPECT_EQ(c.rightBit, Bit(*bw, 7, 5)) << c.a << "/" << c.b << " method " << c.method;
  }
  EXPECT_EQ(nullptr, CA_BinarizeImage(nullptr, 0));
  auto colour = dib_test::Filled(4, 4, 7, 0x00000000);  // transparent: white over white
  std::unique_ptr<CCA_Dib> bw(CA_BinarizeImage(colour.get(), 0));
  EXPECT_EQ(1, Bit(*bw, 3, 3));
}

// The result has black as entry 0 and white as entry 1, whatever the source palette was. If the
// source has its lighter colour in entry 0, the bits must be inverted to keep the look. Blue
// against black counts as such a case, although neither colour is white.
TEST(CA_BinarizeImage, OneBitPalettesAreNormalised) {
  struct Case {
    int format;
    uint32_t entry0, entry1;
    bool inverted;
  } cases[] = {
      {2, 0xFFFFFFFF, 0xFF000000, true},
      {2, 0xFF000000, 0xFFFFFFFF, false},
      {1, 0, 0, false},  // a mask: default black, white
      {2, 0xFF0000FF, 0xFF000000, true},
  };
  for (const Case& c : cases) {
    auto src = Make(9, 2, c.format);
    if (c.format == 2) {
      src->SetPaletteEntry(0, c.entry0);
      src->SetPaletteEntry(1, c.entry1);
    }
    // x = 8 is the first pixel in the second byte of the row, so the test also covers a width that
    // is not a multiple of 8.
    dib_test::SetBit(*src, 8, 1, 1);
    std::unique_ptr<CCA_Dib> bw(CA_BinarizeImage(src.get(), 0));
    ASSERT_NE(nullptr, bw);
    EXPECT_EQ(2, bw->GetFormat());
    EXPECT_EQ(0xFF000000u, bw->GetPaletteEntry(0));
    EXPECT_EQ(0xFFFFFFFFu, bw->GetPaletteEntry(1));
    EXPECT_EQ(c.inverted ? 0 : 1, Bit(*bw, 8, 1));
    EXPECT_EQ(c.inverted ? 1 : 0, Bit(*bw, 0, 0));
  }
}

TEST(CA_QuantizeToPalette, PhotoReducesTo256OpaqueEntries) {
  auto photo = Make(120, 90, 5);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      photo->SetPixel(x, y, 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 2 + x % 7) << 8 | uint32_t((x * y) & 0xFF));
  std::unique_ptr<CCA_Dib> reduced(CA_QuantizeToPalette(photo.get()));
  ASSERT_NE(nullptr, reduced);
  EXPECT_EQ(4, reduced->GetFormat());
  EXPECT_EQ(120, reduced->GetWidth());
  EXPECT_EQ(90, reduced->GetHeight());
  ASSERT_NE(nullptr, reduced->GetPaletteTable());
  int used = 0;
  bool zerosAfter = true;
  for (int i = 0; i < 256; ++i) {
    const uint32_t e = reduced->GetPaletteEntry(i);
    // used ends one past the last opaque entry. An entry that is not opaque must be 0 altogether,
    // wherever it stands, or zerosAfter turns false.
    if (e >> 24 == 0xFF)
      used = i + 1;
    else if (e != 0)
      zerosAfter = false;
  }
  EXPECT_GT(used, 16);
  EXPECT_TRUE(zerosAfter);
  for (int i = used; i < 256; ++i) EXPECT_EQ(0u, reduced->GetPaletteEntry(i));
  // The reduced picture stays close to the original.
  int far = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      if (codec_test::Near(photo->GetPixel(x, y), reduced->GetPixel(x, y)) > 48) ++far;
  // Up to 5 percent of the pixels, fewer than 540 of 10800, may be further off than the limit.
  EXPECT_LT(far, 120 * 90 / 20);
}

TEST(CA_QuantizeToPalette, FewColoursAreKeptExactly) {
  for (int format : {5, 6, 7}) {
    auto image = Make(40, 30, format);
    std::set<uint32_t> colours;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // 200 different factors give 200 different colours. The largest, 199 * 0x010305, stays
        // below 0x01000000, so the alpha byte remains 0xFF.
        const uint32_t c = 0xFF000000u | ((x + y * 40) % 200) * 0x010305u;
        image->SetPixel(x, y, c);
        colours.insert(c);
      }
    ASSERT_EQ(200u, colours.size());
    std::unique_ptr<CCA_Dib> reduced(CA_QuantizeToPalette(image.get()));
    ASSERT_NE(nullptr, reduced) << format;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(image->GetPixel(x, y), reduced->GetPixel(x, y)) << format;
    // With 200 colours in entries 0 to 199, this is the first unused one.
    EXPECT_EQ(0u, reduced->GetPaletteEntry(200));
  }
}

// One pixel that is not opaque is enough for a refusal, and the PNG encoder test expects RGBA
// output for such a bitmap. An 8-bit bitmap and a null pointer also give null, so callers have to
// check the result.
TEST(CA_QuantizeToPalette, RefusesWhatItCannotReduce) {
  auto transparent = dib_test::Filled(4, 4, 7, 0xFF102030);
  transparent->SetPixel(1, 1, 0x80102030);
  EXPECT_EQ(nullptr, CA_QuantizeToPalette(transparent.get()));
  auto grey = Make(4, 4, 4);
  EXPECT_EQ(nullptr, CA_QuantizeToPalette(grey.get()));
  EXPECT_EQ(nullptr, CA_QuantizeToPalette(nullptr));
}

}  // namespace
