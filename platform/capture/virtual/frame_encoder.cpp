/*
 * Converts a top-down BGR picture into the byte layout of a requested media subtype. YUY2 and
 * RGB24 are written by plain loops, while MJPG goes through a TurboJPEG compressor created with
 * the encoder and destroyed with it. Encode sizes the output vector itself, so callers can reuse
 * one vector from frame to frame.
 */
#include "capture/virtual/frame_encoder.h"

#include "capture/debug.h"

#include <w32/capture/media_type.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace capture {
namespace virtualcam {
namespace {

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void BgrToYuy2(const BgrPicture& picture, uint8_t* out) {
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* in = picture.row(y);
    uint8_t* o = out + static_cast<size_t>(y) * picture.width * 2;
    // Two pixels become four bytes, Y0 U Y1 V. The condition needs a full pair, so the last column
    // of an odd width is not written.
    for (int x = 0; x + 1 < picture.width; x += 2) {
      int b0 = in[0], g0 = in[1], r0 = in[2], b1 = in[3], g1 = in[4], r1 = in[5];
      // White gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235; black gives 16. Adding 128 rounds
      // before the shift.
      int y0 = ((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16;
      int y1 = ((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16;
      int r = (r0 + r1 + 1) >> 1, g = (g0 + g1 + 1) >> 1, b = (b0 + b1 + 1) >> 1;
      int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
      int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
      o[0] = Clamp(y0);
      o[1] = Clamp(u);
      o[2] = Clamp(y1);
      o[3] = Clamp(v);
      in += 6;
      o += 4;
    }
  }
}

FrameEncoder::FrameEncoder() : compressor_(tjInitCompress()) {}

FrameEncoder::~FrameEncoder() {
  if (compressor_) tjDestroy(static_cast<tjhandle>(compressor_));
}

bool FrameEncoder::Encode(const BgrPicture& picture, const GUID& subtype,
                          std::vector<uint8_t>* out) {
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) {
    out->resize(pixels * 2);
    BgrToYuy2(picture, out->data());
    return true;
  }
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) {
    // A DIB: rows bottom-up, padded to 4 bytes.
    const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~static_cast<size_t>(3);
    out->assign(stride * picture.height, 0);
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(out->data() + stride * (picture.height - 1 - y), picture.row(y),
                  static_cast<size_t>(picture.width) * 3);
    return true;
  }
  if (IsEqualGUID(subtype, MEDIASUBTYPE_MJPG)) {
    // Without a compressor only MJPG fails; the other subtypes do not need it.
    if (!compressor_) return false;
    out->resize(tjBufSize(picture.width, picture.height, TJSAMP_422));
    unsigned char* buffer = out->data();
    unsigned long size = out->size();
    // NOREALLOC makes the library write into the vector's own memory, which is why it was first
    // sized to tjBufSize, the worst case. `size` returns the real length, and the vector is cut to
    // it afterwards.
    int rc = tjCompress2(static_cast<tjhandle>(compressor_), picture.pixels.data(), picture.width,
                         0, picture.height, TJPF_BGR, &buffer, &size, TJSAMP_422, 85,
                         TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
    if (rc != 0) {
      ERR("MJPG frame: %s", tjGetErrorStr2(static_cast<tjhandle>(compressor_)));
      return false;
    }
    out->resize(size);
    return true;
  }
  return false;
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
