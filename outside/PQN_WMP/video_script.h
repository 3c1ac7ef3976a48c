// What the scripted streamer does behind the video entry points. Read from
// $PQN_WMP_SCRIPT at every connect; one setting a line, '#' a comment,
// unknown lines (the scan's) passed over:
//   streamer=192.168.1.20   an address that connects (repeat; none: any address)
//   access=abcde            the access text it wants (none: any)
//   connect_error=N         the connect answers N
//   video_begin_error=N     the video start answers N
//   ability=1600x1200 640x480   an enabled group of capture sizes (repeat:
//                           up to 4 groups of 12); ability_off=... a group
//                           that is not enabled
//   ability_error=N         the ability call answers N
//   resolution=1280x720     the capture size at connect (default: the first
//                           size of the ability, else 640x480)
//   frames=PATH             a JPEG file, or a folder whose *.jpg files are
//                           sent in name order, over and over; without it,
//                           pictures of the capture size are made
//   frame_interval_ms=N     a frame is ready every N ms (default 20)
//   poll=frame timeout*3 lost   answers of the next polls, one each, before
//                           the streamer's own: frame (events 0x01), param
//                           (0x10), both (0x11), idle (0, no events),
//                           timeout (-2, at once), lost (-6), error (-1),
//                           or any number; *N repeats
//   request_error_at=N      the N-th video request of a connection answers -1
//   param_change_type=N     what the parameter-change call gives
//   control=ID valid min current max step default flags   a video control
//                           (repeat); default: control 9, exposure
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pqn_wmp {

struct PollAnswer {
  int result = 0;
  int events = 0;
};

struct VideoControl {
  int id = 0;
  int32_t values[7] = {};  // valid, minimum, current, maximum, step, default, flags
};

struct AbilityGroup {
  bool enabled = true;
  std::vector<std::pair<int, int>> sizes;  // width, height
};

struct VideoScript {
  std::vector<std::string> streamers;
  bool anyAccess = true;
  std::string access;
  int connectError = 0;
  int videoBeginError = 0;
  std::vector<AbilityGroup> ability;
  int abilityError = 0;
  int width = 0;  // 0: from the ability
  int height = 0;
  std::string frames;
  int frameIntervalMs = 20;
  std::vector<PollAnswer> polls;
  int requestErrorAt = 0;
  int paramChangeType = 0;
  std::vector<VideoControl> controls;
};

// An empty path or a missing file is the default streamer.
VideoScript ReadVideoScript(const std::string& path);

}  // namespace pqn_wmp
