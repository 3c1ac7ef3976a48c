// The records the outside streamer library fills and reads, as the
// streamer source sees them. Integers are little-endian.
#pragma once

#include <cstdint>

namespace mvcam {
namespace streamer {

// A frame from the video request: the JPEG's size at byte 24, its bytes
// from byte 28. The bytes before the size are the library's own.
struct VideoData {
  uint8_t reserved[24];
  int32_t size;
};
static_assert(sizeof(VideoData) == 28, "the JPEG data starts at byte 28");

// The capture sizes: 4 groups of 100 bytes, each an enabled value and 12
// entries of 8 bytes (height, width, 4 bytes not read).
struct AbilityEntry {
  uint16_t height;
  uint16_t width;
  uint8_t reserved[4];
};
struct AbilityGroup {
  int32_t enabled;
  AbilityEntry entries[12];
};
struct Ability {
  AbilityGroup groups[4];
};
static_assert(sizeof(AbilityGroup) == 100, "groups of 100 bytes");
static_assert(sizeof(Ability) == 400, "the ability record is 400 bytes");

// One video control.
struct VideoControl {
  int32_t valid;
  int32_t minimum;
  int32_t current;
  int32_t maximum;
  int32_t step;
  int32_t defaultValue;
  int32_t flags;
};
static_assert(sizeof(VideoControl) == 28, "seven 32-bit values");

// Poll results and event bits.
constexpr int kPollReady = 0;
constexpr int kPollTimeout = -2;
constexpr int kPollConnectionLost = -6;
constexpr int kEventVideo = 0x01;
constexpr int kEventParamChange = 0x10;

}  // namespace streamer
}  // namespace mvcam
