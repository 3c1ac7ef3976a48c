/*
 * Reads the JSON configuration into a HostConfig that starts from its defaults, so an absent key
 * keeps its default and unknown keys are ignored. Each value has its type tested, then its range,
 * and only then is it stored. The first problem ends the parse with a message for the caller; a
 * partly filled configuration is not returned.
 */
#include "host_config.h"

#include <w32/unicode.h>

#include <nlohmann/json.hpp>

namespace webhost {

std::optional<HostConfig> ParseHostConfig(const std::string& text, std::string* error) {
  // Gives the parse one way out: it stores the reason, if the caller wants it, and yields the null
  // result to return.
  auto fail = [&](const std::string& why) -> std::optional<HostConfig> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The false argument turns off parse exceptions; bad text, including empty text, gives a
  // discarded value that the next line refuses.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("the configuration is not a JSON object");
  HostConfig c;
  if (j.contains("port")) {
    // The type test must come first, as get throws on a value of the wrong type. Negative numbers
    // are not unsigned, so -1 is refused here, and the range test makes the cast to uint16_t
    // lossless.
    if (!j["port"].is_number_unsigned() || j["port"].get<uint64_t>() > 65535)
      return fail("port must be 0 to 65535");
    c.port = static_cast<uint16_t>(j["port"].get<uint64_t>());
  }
  for (const char* key : {"origins", "progIds"}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_array()) return fail(std::string(key) + " must be an array of texts");
    for (const auto& v : j[key]) {
      if (!v.is_string()) return fail(std::string(key) + " must be an array of texts");
      // Compared as std::string so that the text counts, not the pointer. ProgIDs are widened from
      // UTF-8; origins are kept as written.
      if (std::string(key) == "origins") c.origins.push_back(v.get<std::string>());
      else c.progIds.push_back(w32::Utf8ToWide(v.get<std::string>()));
    }
  }
  if (j.contains("window")) {
    const auto& w = j["window"];
    if (!w.is_object()) return fail("window must be an object");
    // Each key is paired with the address of its field in c, so one body checks and fills both.
    for (auto [key, slot] : {std::pair<const char*, int*>{"width", &c.windowWidth}, {"height", &c.windowHeight}}) {
      if (!w.contains(key)) continue;
      // Fractions such as 800.5 are refused. An integer above the int64_t range turns negative in
      // get and fails the lower bound.
      if (!w[key].is_number_integer() || w[key].get<int64_t>() < 1 || w[key].get<int64_t>() > 10000)
        return fail(std::string("window ") + key + " must be 1 to 10000");
      *slot = static_cast<int>(w[key].get<int64_t>());
    }
  }
  if (j.contains("maxMessageBytes")) {
    // Both ends are allowed: 256 and 16777216 pass, 255 and 16777217 do not.
    if (!j["maxMessageBytes"].is_number_unsigned() || j["maxMessageBytes"].get<uint64_t>() < 256 ||
        j["maxMessageBytes"].get<uint64_t>() > (16u << 20))
      return fail("maxMessageBytes must be 256 to 16 MiB");
    c.maxMessageBytes = j["maxMessageBytes"].get<size_t>();
  }
  struct Range {
    const char* key;
    int64_t lo, hi;
  };
  // Bounds are inclusive, and maxFrameBytes runs from 65536 to 33554432. They also feed the error
  // text: a maxFrameRate of 121 gives "maxFrameRate must be 1 to 120".
  for (Range r : {Range{"maxFrameRate", 1, 120}, Range{"maxFrameBytes", 64 << 10, 32 << 20},
                  Range{"maxInputRate", 10, 10000}}) {
    if (!j.contains(r.key)) continue;
    if (!j[r.key].is_number_integer() || j[r.key].get<int64_t>() < r.lo || j[r.key].get<int64_t>() > r.hi)
      return fail(std::string(r.key) + " must be " + std::to_string(r.lo) + " to " + std::to_string(r.hi));
    int64_t v = j[r.key].get<int64_t>();
    // The last branch takes whatever key is left, so a new row in the table needs its own branch
    // here or it would set maxInputRate.
    if (std::string(r.key) == "maxFrameRate") c.maxFrameRate = static_cast<int>(v);
    else if (std::string(r.key) == "maxFrameBytes") c.maxFrameBytes = static_cast<size_t>(v);
    else c.maxInputRate = static_cast<int>(v);
  }
  return c;
}

}  // namespace webhost
