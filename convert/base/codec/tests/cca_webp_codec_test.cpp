/*
 * Checks WebP decoding and encoding under type code 8. The inputs are built in memory: Lossless
 * makes a picture of one colour, Assemble wraps it with libwebpmux as a still with a profile or as
 * an animation, and LinearProfile supplies an ICC profile whose effect is easy to see. The
 * encoder's output is read by the dwebp tool and by the project's own decoder.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>
#include <vector>

#include "codec_test_util.h"

using codec_test::Near;
using codec_test::ReadFile;

namespace {

// A lossless w x h picture of one colour (B, G, R, A bytes).
std::string Lossless(int w, int h, const uint8_t bgra[4]) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), bgra, bgra + 4);
  uint8_t* out = nullptr;
  // The last size is the stride, 4 bytes per pixel without padding. libwebp allocates out, so the
  // bytes are copied into the string before WebPFree.
  const size_t size = WebPEncodeLosslessBGRA(pixels.data(), w, h, 4 * w, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

// Assembles a container with libwebpmux: a still picture with an ICC
// profile, or an animation of one frame at an offset on a larger canvas.
std::string Assemble(const std::string& picture, const std::string* icc, bool animate, uint32_t background) {
  WebPMux* mux = WebPMuxNew();
  // WebPData merely points at the string. The calls below pass 1 as the last argument so that the
  // mux keeps its own copy.
  WebPData image = {reinterpret_cast<const uint8_t*>(picture.data()), picture.size()};
  if (animate) {
    WebPMuxFrameInfo frame = {};
    frame.bitstream = image;
    // WebP stores frame offsets divided by two, so both have to be even.
    frame.x_offset = 2;
    frame.y_offset = 4;
    frame.duration = 100;
    frame.id = WEBP_CHUNK_ANMF;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxPushFrame(mux, &frame, 1);
    // The second frame shows the same picture at the origin. As the tests expect background at (0,
    // 0), a decoder that went on to this frame would be noticed.
    WebPMuxFrameInfo second = frame;
    second.x_offset = 0;
    second.y_offset = 0;
    WebPMuxPushFrame(mux, &second, 1);
    WebPMuxAnimParams params = {background, 0};
    WebPMuxSetAnimationParams(mux, &params);
    WebPMuxSetCanvasSize(mux, 10, 10);
  } else {
    WebPMuxSetImage(mux, &image, 1);
  }
  if (icc) {
    WebPData chunk = {reinterpret_cast<const uint8_t*>(icc->data()), icc->size()};
    WebPMuxSetChunk(mux, "ICCP", &chunk, 1);
  }
  WebPData out;
  WebPDataInit(&out);
  WebPMuxAssemble(mux, &out);
  std::string bytes(reinterpret_cast<const char*>(out.bytes), out.size);
  WebPDataClear(&out);
  WebPMuxDelete(mux);
  return bytes;
}

// An RGB profile with sRGB's primaries and linear curves: mid grey in it
// is much lighter in sRGB.
std::string LinearProfile() {
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // The three channels share one curve, which is why it is freed just once below.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // Without a buffer the call reports the size needed; the second call fills the string.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, &bytes[0], &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}

using WebPCodec = codec_test::CodecTest;

TEST_F(WebPCodec, StillAnimatedAndProfiled) {
  const uint8_t grey[4] = {128, 128, 128, 255};
  const uint8_t red[4] = {0, 0, 255, 255};
  const std::string icc = LinearProfile();
  struct Case {
    // For the animation, width and height are those of the 10 x 10 canvas and not of the 4 x 4
    // frame. The frame covers x = 2..5 and y = 4..7, so (6, 8) lies just past its corner.
    std::string bytes;
    int width, height, x, y;
    uint32_t pixel;
  } cases[] = {
      {Lossless(3, 2, grey), 3, 2, 2, 1, 0xFF808080},
      {Lossless(4, 4, red), 10, 10, 0, 0, 0xFF336699},  // the background
      {Lossless(4, 4, red), 10, 10, 2, 4, 0xFFFF0000},  // the first frame, at its offset
      {Lossless(4, 4, red), 10, 10, 6, 8, 0xFF336699},
  };
  // Assemble reads the plain picture in cases[1] before the assignments replace it with the
  // finished animation.
  cases[1].bytes = cases[2].bytes = cases[3].bytes = Assemble(cases[1].bytes, nullptr, true, 0xFF336699);
  for (const Case& c : cases) {
    Loaded l = Load(c.bytes, 8);
    ASSERT_EQ(1, l.loaded);
    EXPECT_EQ(0, l.decoder->GetWidth());
    EXPECT_EQ(0, l.decoder->GetHeight());
    std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(7, dib->GetFormat());
    EXPECT_EQ(c.width, l.decoder->GetWidth());
    EXPECT_EQ(c.height, l.decoder->GetHeight());
    EXPECT_EQ(c.pixel, dib->GetPixel(c.x, c.y)) << c.x << "," << c.y;
  }
  auto profiled = Decode(Assemble(Lossless(2, 2, grey), &icc, false, 0));
  ASSERT_NE(nullptr, profiled);
  const uint32_t p = profiled->GetPixel(1, 1);
  // Level 128 on a linear curve is about 188 in sRGB. Ignoring the profile would leave 128, so 170
  // separates the two results.
  EXPECT_GT(p & 0xFF, 170u);
  EXPECT_EQ(0xFFu, p >> 24);
}

TEST_F(WebPCodec, RefusedInput) {
  // The RIFF size 0x10 plus its 8 header bytes matches the length of 24, so the container looks
  // complete and the picture data is what has to be refused.
  for (const std::string& bytes : {std::string("RIFF\x10\0\0\0WEBPVP8 junk junk", 24), std::string("x")})
    EXPECT_EQ(nullptr, Decode(bytes, 8));
}

TEST_F(WebPCodec, QualityOutputReadByDwebp) {
  for (int format : {2, 5, 6, 7}) {
    std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
    ASSERT_TRUE(dib->Create(16, 8, format));
    dib->Clear(format == 2 ? 0xFFFFFFFF : 0xFF2080C0);
    const std::string bytes = Encode(8, dib.get());
    ASSERT_FALSE(bytes.empty()) << format;
    codec_test::WriteFile(Path("out.webp"), bytes);
    // Starts as a failure, so a run that sets no status does not pass.
    int status = -1;
    codec_test::Run("dwebp " + Path("out.webp") + " -o " + Path("out.png") + " 2>&1", &status);
    EXPECT_EQ(0, status) << format;
    auto back = Decode(bytes);
    ASSERT_NE(nullptr, back);
    // The output is compared with a tolerance instead of exactly.
    EXPECT_LE(Near(dib->GetPixel(5, 5), back->GetPixel(5, 5)), 8) << format;
  }
}

}  // namespace
