/*
 * Builds the path from a fixed-width head, the lowered instance text and a fixed tail.
 */
#include "capture/device_path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace w32 {
namespace capture {

std::wstring RenderDevicePath(const std::string& vid, const std::string& pid, int interfaceNumber,
                              const std::string& instance) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  char head[64];
  // Ids are cut to four characters and the interface to one byte, printed as two hex digits:
  // interface 10 gives "mi_0a". That keeps the head at 34 characters, matching
  // kDevicePathInstanceOffset.
  std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%.4s&pid_%.4s&mi_%02x#6&", lower(vid).c_str(),
                lower(pid).c_str(), static_cast<unsigned>(interfaceNumber) & 0xff);
  std::string path = std::string(head) + lower(instance) +
                     "#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  return std::wstring(path.begin(), path.end());
}

}  // namespace capture
}  // namespace w32
