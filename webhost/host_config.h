// The page host's configuration file (JSON):
//   {"port": 8731, "origins": ["http://127.0.0.1:8080"],
//    "progIds": ["VELMORASCANNER.VelmoraScannerCtrl.1", "kavCtrl.GpyCamera"],
//    "window": {"width": 800, "height": 600}, "maxMessageBytes": 65536}
// Port 0 takes a free port. Only listed origins may script, only listed
// ProgIDs may be created.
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
};

// Null (with `error` set) when the text is not a valid configuration.
std::optional<HostConfig> ParseHostConfig(const std::string& text, std::string* error);

}  // namespace webhost
