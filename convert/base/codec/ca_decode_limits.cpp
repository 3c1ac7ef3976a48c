#include "base/codec/ca_decode_limits.h"

#include "base/cca_dib.h"

namespace {

constexpr int64_t kSmallShare = 16;

}  // namespace

bool CA_DecodeSizeFits(int64_t width, int64_t height, int format) {
  if (width <= 0 || height <= 0 || width > kCaDecodeMaxPixels || height > kCaDecodeMaxPixels) return false;
  if (width * height > kCaDecodeMaxPixels) return false;
  return CA_DibSizeFits(width, height, format);
}

bool CA_DataCouldCover(int64_t present, int64_t bestRatio, int64_t declared) {
  if (declared <= 0) return true;
  if (present <= 0 || bestRatio <= 0) return false;
  // present x ratio x share >= declared, without overflow: declared stays
  // below 2^63 / share for anything that passed the pixel ceiling.
  const double reach = static_cast<double>(present) * static_cast<double>(bestRatio) * kSmallShare;
  return reach >= static_cast<double>(declared);
}
