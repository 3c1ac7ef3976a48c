// What ffprobe reads in a media file: the container and, per stream, its
// kind, codec and picture or sound format. Tests of recordings check their
// files with it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ck_test {

struct ProbedStream {
  std::string type;   // "video" or "audio"
  std::string codec;  // "wmv2", "wmav2" ...
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
};

struct ProbedMedia {
  bool ok = false;      // ffprobe read the file
  std::string format;   // "asf" ...
  double duration = 0;  // seconds
  std::vector<ProbedStream> streams;

  const ProbedStream* First(const std::string& type) const {
    for (const ProbedStream& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};

// Runs ffprobe on a host path (which must not contain a single quote).
inline ProbedMedia ProbeMedia(const std::string& path) {
  ProbedMedia media;
  std::string command =
      "ffprobe -v error -show_entries "
      "stream=codec_type,codec_name,width,height,sample_rate,channels:format=format_name,duration "
      "-of default=nw=1 '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return media;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    if (key == "codec_name") {
      media.streams.emplace_back();
      media.streams.back().codec = value;
    } else if (media.streams.empty() && key != "format_name" && key != "duration") {
      continue;
    } else if (key == "codec_type") {
      media.streams.back().type = value;
    } else if (key == "width") {
      media.streams.back().width = std::atoi(value.c_str());
    } else if (key == "height") {
      media.streams.back().height = std::atoi(value.c_str());
    } else if (key == "sample_rate") {
      media.streams.back().sampleRate = std::atoi(value.c_str());
    } else if (key == "channels") {
      media.streams.back().channels = std::atoi(value.c_str());
    } else if (key == "format_name") {
      media.format = value;
    } else if (key == "duration" && value != "N/A") {
      media.duration = std::atof(value.c_str());
    }
  }
  media.ok = pclose(pipe) == 0 && !media.format.empty();
  return media;
}

}  // namespace ck_test
