// What sysfs tells about a V4L2 video node: the USB ids, the interface and
// the port it sits on.
#pragma once

#include <string>
#include <vector>

namespace w32 {
namespace capture {
namespace v4l2 {

struct NodeInfo {
  int number = -1;           // N of /dev/videoN
  std::string devnode;       // /dev/videoN
  std::string name;          // the driver's card name
  std::string vid = "0000";  // four hex digits
  std::string pid = "0000";
  int interfaceNumber = 0;
  std::string instance;      // the device path's text at character 34
};

// Eight hex digits that stand for the USB port (or device) path, then the
// interface: "%08x&0&%04x". The same port gives the same text.
std::string InstanceText(const std::string& portPath, int interfaceNumber);

// The video nodes under <sysfsRoot>/class/video4linux, by number.
std::vector<int> ListVideoNodes(const std::string& sysfsRoot);
// False when the node is not in sysfs. A node that is not on USB keeps
// ids 0000 and takes its instance from its own sysfs path.
bool ReadNodeInfo(const std::string& sysfsRoot, int number, NodeInfo* info);

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
