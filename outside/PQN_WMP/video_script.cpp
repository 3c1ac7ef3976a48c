/*
 * Turns the text of a streamer script into a VideoScript that the video entry points can follow
 * without parsing anything further. ReadVideoScript takes the settings one by one and hands the
 * structured values to small parsers for sizes, polls and controls. Lists grow with each repeated
 * setting, while for single values the last one wins. Defaults that depend on other settings are
 * filled in at the end, once all of them have been read.
 */
#include "video_script.h"

#include "script_file.h"

#include <cstdlib>
#include <sstream>

namespace pqn_wmp {

namespace {

// Base 0 also takes hex and octal: "0x10" is 16 and "010" is 8. Text that isn't a number gives 0.
int Number(const std::string& value) { return static_cast<int>(std::strtol(value.c_str(), nullptr, 0)); }

// "WxH"; a capture size needs both above 0, an ability entry may hold a 0.
bool Size(const std::string& text, int* width, int* height, bool zeroAllowed = false) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  *width = Number(text.substr(0, x));
  *height = Number(text.substr(x + 1));
  const int least = zeroAllowed ? 0 : 1;
  // The upper limit keeps each side within 16 bits, as the packed resolution and the ability
  // entries need.
  return *width >= least && *height >= least && *width <= 0xFFFF && *height <= 0xFFFF;
}

AbilityGroup Group(const std::string& value, bool enabled) {
  AbilityGroup group;
  group.enabled = enabled;
  std::istringstream in(value);
  std::string word;
  int w, h;
  // Words that aren't sizes are skipped and don't count towards the 12.
  while (in >> word && group.sizes.size() < 12)
    if (Size(word, &w, &h, true)) group.sizes.emplace_back(w, h);
  return group;
}

// Unrolls the repeats into single answers, so "timeout*3 lost" becomes -2, -2, -2, -6.
void Polls(const std::string& value, std::vector<PollAnswer>* polls) {
  std::istringstream in(value);
  std::string word;
  while (in >> word) {
    int repeat = 1;
    size_t star = word.find('*');
    if (star != std::string::npos) {
      repeat = Number(word.substr(star + 1));
      word = word.substr(0, star);
    }
    PollAnswer answer;
    if (word == "frame") answer = {0, 0x01};
    else if (word == "param") answer = {0, 0x10};
    else if (word == "both") answer = {0, 0x11};
    else if (word == "idle") answer = {0, 0};
    else if (word == "timeout") answer = {-2, 0};
    else if (word == "lost") answer = {-6, 0};
    else if (word == "error") answer = {-1, 0};
    else answer = {Number(word), 0};
    // A repeat of 0 or less adds nothing. The limit is on the whole list, over all poll settings
    // together, so a huge repeat can't exhaust memory.
    for (int i = 0; i < repeat && polls->size() < 1000000; ++i) polls->push_back(answer);
  }
}

VideoControl Control(const std::string& value) {
  VideoControl control;
  std::istringstream in(value);
  in >> control.id;
  // Numbers missing at the end of the line stay 0: "9 1" gives control 9 with valid 1 and six
  // zeros.
  for (int32_t& v : control.values) in >> v;
  return control;
}

}  // namespace

VideoScript ReadVideoScript(const std::string& path) {
  VideoScript script;
  ForEachSetting(path, [&](const std::string& key, const std::string& value) {
    if (key == "streamer") script.streamers.push_back(value);
    else if (key == "access") script.anyAccess = false, script.access = value;
    else if (key == "connect_error") script.connectError = Number(value);
    else if (key == "video_begin_error") script.videoBeginError = Number(value);
    else if (key == "ability" && script.ability.size() < 4) script.ability.push_back(Group(value, true));
    else if (key == "ability_off" && script.ability.size() < 4) script.ability.push_back(Group(value, false));
    else if (key == "ability_error") script.abilityError = Number(value);
    else if (key == "resolution") Size(value, &script.width, &script.height);
    else if (key == "frames") script.frames = value;
    else if (key == "frame_interval_ms") script.frameIntervalMs = Number(value);
    else if (key == "poll") Polls(value, &script.polls);
    else if (key == "request_error_at") script.requestErrorAt = Number(value);
    else if (key == "param_change_type") script.paramChangeType = Number(value);
    else if (key == "control") script.controls.push_back(Control(value));
  });
  // Must come before the size is chosen below, so that a script without abilities still starts at
  // 1280x720.
  if (script.ability.empty()) script.ability.push_back({true, {{1280, 720}, {640, 480}}});
  if (script.width == 0) {
    script.width = 640;
    script.height = 480;
    // Takes the first size of the first enabled group that has a usable one. With
    // ability_off=1600x1200 followed by ability=800x600, the result is 800x600.
    for (const auto& group : script.ability)
      if (group.enabled && !group.sizes.empty() && group.sizes[0].first > 0 && group.sizes[0].second > 0) {
        script.width = group.sizes[0].first;
        script.height = group.sizes[0].second;
        break;
      }
  }
  if (script.controls.empty()) script.controls.push_back({9, {1, -13, -6, 0, 1, -6, 2}});
  return script;
}

}  // namespace pqn_wmp
