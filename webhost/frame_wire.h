// The frames of a control's windows on the wire: one binary WebSocket
// message per changed band of a window (see PROTOCOL.md).
//
//   offset  size  field
//   0       4     magic "CKF1"
//   4       4     control handle (u32, little-endian)
//   8       4     window id (u32): the layer, as the "layers" message names it
//   12      4     x (i32): the band's left, window coordinates of the layer
//   16      4     y (i32): its top
//   20      4     width (u32)
//   24      4     height (u32)
//   28      1     encoding: 1 PNG, 2 JPEG
//   29      3     zero
//   32      ...   the encoded picture of width x height pixels
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

enum class FrameEncoding : uint8_t { kPng = 1, kJpeg = 2 };

struct FrameHeader {
  uint32_t handle = 0;
  uint32_t window = 0;
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  FrameEncoding encoding = FrameEncoding::kPng;
};

constexpr size_t kFrameHeaderBytes = 32;
// No layer is larger than this either way (the virtual screen is 1920x1080).
constexpr uint32_t kMaxFrameSide = 8192;

// The whole message: header, then `payload`.
std::string EncodeFrame(const FrameHeader& header, std::string_view payload);
// The header of a message, null when it is not a well-formed frame (wrong
// magic, unknown encoding, empty or oversized band, no payload).
std::optional<FrameHeader> DecodeFrameHeader(std::string_view message);

}  // namespace webhost
