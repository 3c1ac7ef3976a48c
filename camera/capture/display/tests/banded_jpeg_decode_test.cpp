// Decoding a JPEG in bands on several threads gives the pixels of one
// whole decode, and leaves damaged or progressive data to that decode.
#include "capture/display/banded_jpeg_decode.h"
#include "capture/display/mjpg_slot_decoder.h"
#include "display_test_frames.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace {

using namespace displaytest;

std::vector<uint8_t> Compress(const cv::Mat& bgr, int subsampling, int flags = 0) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int format = bgr.channels() == 1 ? TJPF_GRAY : TJPF_BGR;
  tjCompress2(tj.get(), bgr.data, bgr.cols, 0, bgr.rows, format, &jpeg, &size, subsampling, 85, flags);
  std::vector<uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  return bytes;
}

cv::Mat WholeDecode(const std::vector<uint8_t>& jpeg, cv::Size size) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  cv::Mat out(size, CV_8UC3);
  tjDecompress2(tj.get(), jpeg.data(), jpeg.size(), out.data, size.width, 0, size.height, TJPF_BGR, 0);
  return out;
}

TEST(BandedJpegDecode, GivesTheWholeDecodesPixels) {
  struct Case {
    cv::Size size;
    int subsampling;
  };
  const Case cases[] = {{{1296, 972}, TJSAMP_422}, {{1296, 972}, TJSAMP_420}, {{1296, 972}, TJSAMP_444},
                        {{1283, 967}, TJSAMP_420}, {{1283, 967}, TJSAMP_422}, {{640, 481}, TJSAMP_GRAY}};
  for (const Case& c : cases) {
    cv::Mat picture = Detailed(c.size.width, c.size.height);
    if (c.subsampling == TJSAMP_GRAY) cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    const std::vector<uint8_t> jpeg = Compress(picture, c.subsampling);
    const cv::Mat expected = WholeDecode(jpeg, c.size);
    for (int bands : {1, 2, 3, 7}) {
      cv::Mat banded(c.size, CV_8UC3, cv::Scalar::all(3));
      ASSERT_TRUE(mvcam::DecodeJpegInBands(jpeg.data(), jpeg.size(), banded, bands))
          << c.size << " " << c.subsampling << " " << bands;
      EXPECT_EQ(MaxDifference(banded, expected), 0) << c.size << " " << c.subsampling << " " << bands;
    }
  }
}

TEST(BandedJpegDecode, LeavesWhatItCannotDoExactlyToAWholeDecode) {
  const cv::Mat picture = Detailed(320, 240);
  const std::vector<uint8_t> jpeg = Compress(picture, TJSAMP_420);
  cv::Mat out(240, 320, CV_8UC3);
  // Cut short: the decoder would warn and make up the rest.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  EXPECT_FALSE(mvcam::DecodeJpegInBands(cut.data(), cut.size(), out, 3));
  // Progressive data decodes every coefficient up front: no gain.
  const std::vector<uint8_t> progressive = Compress(picture, TJSAMP_420, TJFLAG_PROGRESSIVE);
  EXPECT_FALSE(mvcam::DecodeJpegInBands(progressive.data(), progressive.size(), out, 3));
  // Another size than the picture's, no data, no JPEG.
  cv::Mat other(200, 320, CV_8UC3);
  EXPECT_FALSE(mvcam::DecodeJpegInBands(jpeg.data(), jpeg.size(), other, 3));
  EXPECT_FALSE(mvcam::DecodeJpegInBands(nullptr, 0, out, 3));
  const std::vector<uint8_t> junk(1000, 0x55);
  EXPECT_FALSE(mvcam::DecodeJpegInBands(junk.data(), junk.size(), out, 3));
}

// What the display decodes whole when a reduced frame is read: a large
// frame goes in bands, a damaged one the whole way, both as Decode gives
// them.
TEST(BandedJpegDecode, DecodeWholeGivesTheSlotDecodersPixels) {
  const cv::Mat picture = Detailed(1280, 960);
  const std::vector<uint8_t> jpeg = Compress(picture, TJSAMP_422);
  std::vector<uint8_t> damaged = jpeg;
  damaged.resize(damaged.size() * 3 / 4);
  for (const std::vector<uint8_t>* data : {&jpeg, static_cast<const std::vector<uint8_t>*>(&damaged)}) {
    mvcam::MjpgSlotDecoder decoder;
    mvcam::FrameSlot slot;
    ASSERT_TRUE(decoder.Decode(data->data(), data->size(), slot));
    const cv::Mat whole = decoder.DecodeWhole(data->data(), data->size());
    EXPECT_EQ(MaxDifference(whole, SlotPicture(slot)), 0);
  }
}

}  // namespace
