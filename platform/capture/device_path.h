// The Windows form of a USB video device's path, which code written for
// Windows searches for "vid_", "pid_" and an instance text:
//   \\?\usb#vid_3c4d&pid_a1f4&mi_00#6&<instance>#{65e8773d-...}\global
// The instance text starts at character 34.
#pragma once

#include <string>

namespace w32 {
namespace capture {

constexpr size_t kDevicePathInstanceOffset = 34;

// `vid` and `pid` are four hex digits (any case); `instance` may not hold
// '#' or '\'. The hex digits and the instance come out in lower case.
std::wstring RenderDevicePath(const std::string& vid, const std::string& pid, int interfaceNumber,
                              const std::string& instance);

}  // namespace capture
}  // namespace w32
