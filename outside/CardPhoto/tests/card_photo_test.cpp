/*
 * Encodes pictures, decodes them again and compares the pixels, through the whole block, the
 * payload alone and the bitmap file. Altered or short input has to be refused.
 */
#include "card_photo.h"

#include <gtest/gtest.h>

namespace {

using namespace card_photo;

TEST(CardPhoto, FewColoursInCellsRoundTripExactlyAndFromThePayloadAlone) {
  for (int seed : {0, 1, 7}) {
    Picture p = SamplePicture(seed);
    Block b = Encode(p);
    Picture whole, payloadOnly;
    ASSERT_TRUE(DecodeBlock(b.data(), &whole));
    EXPECT_TRUE(whole == p) << seed;
    ASSERT_TRUE(DecodePayload(b.data() + kHeaderSize, kPayloadSize, &payloadOnly));
    EXPECT_TRUE(payloadOnly == p);
  }
  EXPECT_FALSE(SamplePicture(1) == SamplePicture(2));
}

TEST(CardPhoto, ManyColoursComeBackClose) {
  Picture p(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p[y * kWidth + x] = Rgb{uint8_t(x * 2), uint8_t(y * 2), uint8_t(x + y)};
  Picture back;
  Block b = Encode(p);
  ASSERT_TRUE(DecodeBlock(b.data(), &back));
  long error = 0;
  // Only red and green are summed, so the limit of 40 is for both errors of a pixel together.
  for (size_t i = 0; i < p.size(); ++i) error += std::abs(p[i].r - back[i].r) + std::abs(p[i].g - back[i].g);
  EXPECT_LT(error / static_cast<long>(p.size()), 40);
}

TEST(CardPhoto, BitmapFileImageIsTheReadersSizeAndReadsBack) {
  Picture p = SamplePicture(3);
  std::vector<uint8_t> file = ToBitmapFile(p);
  ASSERT_EQ(file.size(), kBitmapFileSize);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  Picture back;
  ASSERT_TRUE(FromBitmapFile(file.data(), file.size(), &back));
  EXPECT_TRUE(back == p);
  // Byte 28 of a bitmap file is the low byte of its bits per pixel, here 8 in place of 24.
  file[28] = 8;
  EXPECT_FALSE(FromBitmapFile(file.data(), file.size(), &back));
}

TEST(CardPhoto, DamagedBlocksAreRefused) {
  Block b = Encode(SamplePicture(0));
  Picture out;
  Block badMagic = b;
  badMagic[0] = 'X';
  EXPECT_FALSE(DecodeBlock(badMagic.data(), &out));
  Block badSum = b;
  // Offset 500 lies in the payload, and inverting a byte always changes it, so the stored sum no
  // longer fits.
  badSum[500] ^= 0xFF;
  EXPECT_FALSE(DecodeBlock(badSum.data(), &out));
  // The palette and cells need 48 + 34 x 42 / 2 = 762 bytes.
  EXPECT_FALSE(DecodePayload(b.data(), 100, &out));
  EXPECT_FALSE(DecodeBlock(nullptr, &out));
}

}  // namespace
