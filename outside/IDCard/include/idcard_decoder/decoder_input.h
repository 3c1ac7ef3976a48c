// The input file of the ID card photo decoder (IDCard, GetBmp(path)): a
// 1024-byte file made from a raw 1024-byte photo.
//
//   0-1   "W" "L"
//   2-3   102, little-endian (picture width)
//   4-5   126, little-endian (picture height)
//   6-    raw photo bytes 10-1023, each xor kDecoderInputMask; the rest zero
//
// The reader library builds it and the decoder undoes it with this one
// mask.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace idcard_decoder {

constexpr uint8_t kDecoderInputMask = 0x5A;
constexpr size_t kInputSize = 1024;
constexpr size_t kRawPhotoSize = 1024;
constexpr size_t kRawSkipped = 10;  // the raw photo's header is not carried over
constexpr size_t kInputHeader = 6;

using Input = std::array<uint8_t, kInputSize>;

// From `n` raw photo bytes (missing bytes count as 0).
inline Input BuildDecoderInput(const uint8_t* raw, size_t n) {
  Input out{};
  out[0] = 'W';
  out[1] = 'L';
  out[2] = 102;
  out[4] = 126;
  for (size_t i = kRawSkipped; i < kRawPhotoSize; ++i)
    out[kInputHeader + i - kRawSkipped] = static_cast<uint8_t>((i < n ? raw[i] : 0) ^ kDecoderInputMask);
  return out;
}

}  // namespace idcard_decoder
