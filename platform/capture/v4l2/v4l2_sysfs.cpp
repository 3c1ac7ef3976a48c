/*
 * Finds video nodes in a sysfs tree and gathers what identifies each one. ListVideoNodes gives the
 * numbers, and ReadNodeInfo takes one of them, follows its device link and fills in the name, the
 * USB ids and an instance text. The tree's root is a parameter, but device nodes are always named
 * under /dev.
 */
#include "capture/v4l2/v4l2_sysfs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>

namespace w32 {
namespace capture {
namespace v4l2 {
namespace {

bool ReadLine(const std::string& path, std::string* value) {
  std::ifstream file(path);
  // An empty line still counts as read, so callers that need text have to check for it.
  if (!file || !std::getline(file, *value)) return false;
  while (!value->empty() && std::isspace(static_cast<unsigned char>(value->back()))) value->pop_back();
  return true;
}

bool IsHex4(const std::string& s) {
  return s.size() == 4 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// 32-bit FNV-1a: stable across runs and builds.
uint32_t Fnv1a(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string InstanceText(const std::string& portPath, int interfaceNumber) {
  char text[32];
  // The mask keeps the interface at four digits, so the text is always 15 characters long.
  std::snprintf(text, sizeof text, "%08x&0&%04x", Fnv1a(portPath),
                static_cast<unsigned>(interfaceNumber) & 0xffff);
  return text;
}

std::vector<int> ListVideoNodes(const std::string& sysfsRoot) {
  std::vector<int> numbers;
  DIR* dir = opendir((sysfsRoot + "/class/video4linux").c_str());
  if (!dir) return numbers;
  while (dirent* e = readdir(dir)) {
    int n;
    char tail;
    // The extra %c catches trailing text: "video2" converts one item and is taken, "video2x"
    // converts two and is not.
    if (std::sscanf(e->d_name, "video%d%c", &n, &tail) == 1 && n >= 0) numbers.push_back(n);
  }
  closedir(dir);
  // readdir gives no useful order; sorting as numbers puts 2 before 10.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool ReadNodeInfo(const std::string& sysfsRoot, int number, NodeInfo* info) {
  std::string node = sysfsRoot + "/class/video4linux/video" + std::to_string(number);
  char resolved[PATH_MAX];
  // The link is resolved because the parent directory must be that of the real device, not of the
  // class entry.
  if (!realpath((node + "/device").c_str(), resolved)) return false;
  std::string deviceDir = resolved;
  info->number = number;
  info->devnode = "/dev/video" + std::to_string(number);
  if (!ReadLine(node + "/name", &info->name) || info->name.empty())
    info->name = "Video Device " + std::to_string(number);

  // A USB video node's device is its interface; the ids sit one level up.
  std::string vid, pid, iface;
  std::string usbDevice = Parent(deviceDir);
  // Both ids must be present and well formed, or neither is stored and the node is treated as not
  // on USB.
  if (ReadLine(usbDevice + "/idVendor", &vid) && ReadLine(usbDevice + "/idProduct", &pid) &&
      IsHex4(vid) && IsHex4(pid)) {
    info->vid = vid;
    info->pid = pid;
    if (ReadLine(deviceDir + "/bInterfaceNumber", &iface))
      info->interfaceNumber = static_cast<int>(std::strtol(iface.c_str(), nullptr, 16));
    size_t slash = usbDevice.find_last_of('/');
    // Only the last path component, such as "1-4", is hashed, so the text depends on the port and
    // not on the controller's path above it.
    info->instance = InstanceText(usbDevice.substr(slash + 1), info->interfaceNumber);
  } else {
    info->instance = InstanceText(deviceDir, 0);
  }
  return true;
}

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
