// The page host's configuration file (JSON):
//   {"port": 8731, "origins": ["http://127.0.0.1:8080"],
//    "progIds": ["VELMORASCANNER.VelmoraScannerCtrl.1", "kavCtrl.GpyCamera"],
//    "window": {"width": 800, "height": 600}, "maxMessageBytes": 65536,
//    "maxFrameRate": 30, "maxFrameBytes": 4194304, "maxInputRate": 600}
// Port 0 takes a free port. Only listed origins may script, only listed
// ProgIDs may be created. maxFrameRate caps the frames a control's window
// sends a second, maxFrameBytes one frame message (a larger band goes as
// JPEG or not at all), maxInputRate the input messages a page may send a
// second (more are dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace webhost {

struct HostConfig {
  uint16_t port = 0;
  std::vector<std::string> origins;
  std::vector<std::wstring> progIds;
  int windowWidth = 800;
  int windowHeight = 600;
  size_t maxMessageBytes = 64 * 1024;
  int maxFrameRate = 30;
  size_t maxFrameBytes = 4u << 20;
  int maxInputRate = 600;
};

// Null (with `error` set) when the text is not a valid configuration.
std::optional<HostConfig> ParseHostConfig(const std::string& text, std::string* error);

}  // namespace webhost
