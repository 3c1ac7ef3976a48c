// The hidraw backend: real devices, found through libudev. Report lengths
// come from the report descriptor in sysfs; share modes hold between
// processes through flock on the device node (shared when the open shares
// both reading and writing, else exclusive). The kernel bounds every
// feature transfer at 5 s (USB control-transfer time-out).
#include "hid/hid_handle.h"
#include "hid/report_descriptor.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace w32 {
namespace hid {

namespace {

// Serves the kernel's hidraw devices as HID handles. A udev scan describes devices as Nodes; List
// turns them into paths whose instance field is the sysname, and Open scans again to find the Node
// with that name. The descriptor and a copy of the Node then go to a HidrawHandle, which closes
// the descriptor when destroyed. Its methods turn errno into Win32 codes and bridge the
// differences between kernel and Windows report buffers. No scan result is cached, so a device
// unplugged after listing is simply not found.
constexpr wchar_t kPrefix[] = L"hidraw";

// These errno values mean the device went away or stopped answering on its pipe, so they become
// one "not connected" code; the rest go through the general mapping.
DWORD DeviceError(int err) {
  switch (err) {
    case ENODEV:
    case ENXIO:
    case EPIPE:
    case ESHUTDOWN:
      return ERROR_DEVICE_NOT_CONNECTED;
    case ETIMEDOUT:
      return ERROR_SEM_TIMEOUT;
    default:
      return Win32ErrorFromErrno(err);
  }
}

struct Node {
  std::string devnode;  // /dev/hidrawN
  std::string sysname;  // hidrawN
  Identity identity;
  // Decides the buffer layout in ReadInput.
  bool usesReportIds = false;
};

// HID_ID of the parent hid device: "bus:vendor:product" in hex.
bool ParseHidId(const char* text, uint16_t* vendor, uint16_t* product) {
  unsigned bus = 0, v = 0, p = 0;
  if (!text || sscanf(text, "%x:%x:%x", &bus, &v, &p) != 3) return false;
  *vendor = static_cast<uint16_t>(v);
  *product = static_cast<uint16_t>(p);
  return true;
}

// False skips the device in ListNodes: it has no device node, no hid parent or no readable HID_ID.
bool Describe(udev_device* dev, Node* node) {
  const char* devnode = udev_device_get_devnode(dev);
  // libudev ties a parent to its child device, so neither parent is unreferenced here; both end
  // with dev.
  udev_device* hidParent = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
  if (!devnode || !hidParent) return false;
  node->devnode = devnode;
  node->sysname = udev_device_get_sysname(dev);
  if (!ParseHidId(udev_device_get_property_value(hidParent, "HID_ID"), &node->identity.vendor,
                  &node->identity.product))
    return false;
  // Only USB devices have this ancestor; for others, such as Bluetooth ones, the version keeps its
  // default.
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
    // bcdDevice is hex text: "0110" becomes 0x0110.
    if (const char* bcd = udev_device_get_sysattr_value(usb, "bcdDevice"))
      node->identity.version = static_cast<uint16_t>(strtoul(bcd, nullptr, 16));
  }
  std::ifstream in(std::string(udev_device_get_syspath(hidParent)) + "/report_descriptor",
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  DescriptorSummary sum;
  ParseReportDescriptor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &sum);
  node->identity.usagePage = sum.usagePage;
  node->identity.usage = sum.usage;
  node->identity.inputLength = sum.inputLength;
  node->identity.outputLength = sum.outputLength;
  node->identity.featureLength = sum.featureLength;
  node->usesReportIds = sum.usesReportIds;
  return true;
}

std::vector<Node> ListNodes() {
  std::vector<Node> nodes;
  udev* u = udev_new();
  if (!u) return nodes;
  udev_enumerate* e = udev_enumerate_new(u);
  udev_enumerate_add_match_subsystem(e, "hidraw");
  udev_enumerate_scan_devices(e);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
    udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
    // The device can vanish between the scan and this call; it is then left out.
    if (!dev) continue;
    Node node;
    if (Describe(dev, &node)) nodes.push_back(node);
    udev_device_unref(dev);
  }
  udev_enumerate_unref(e);
  udev_unref(u);
  return nodes;
}

class HidrawHandle : public HidHandle {
 public:
  HidrawHandle(int fd, Node node) : fd_(fd), node_(std::move(node)) {}
  ~HidrawHandle() override { close(fd_); }
  Identity identity() const override { return node_.identity; }

  DWORD SetFeature(const uint8_t* report, size_t length) override {
    // The ioctl request is declared read-write and takes a writable buffer, so the caller's const
    // report is copied.
    std::vector<uint8_t> buf(report, report + length);
    if (ioctl(fd_, HIDIOCSFEATURE(length), buf.data()) < 0) return DeviceError(errno);
    return ERROR_SUCCESS;
  }
  DWORD GetFeature(uint8_t* report, size_t length) override {
    // On entry the first byte of the buffer names the report id wanted; the kernel writes its
    // answer over the same buffer.
    int n = ioctl(fd_, HIDIOCGFEATURE(length), report);
    if (n < 0) return DeviceError(errno);
    // Clears what the device did not fill: with length 64 and 17 bytes returned, bytes 17 to 63
    // become 0.
    if (static_cast<size_t>(n) < length) memset(report + n, 0, length - n);
    return ERROR_SUCCESS;
  }
  DWORD WriteOutput(const uint8_t* report, size_t length) override {
    pollfd p{fd_, POLLOUT, 0};
    // The descriptor is non-blocking, so the wait for room happens here; 0 means the time ran out.
    if (poll(&p, 1, static_cast<int>(CallTimeout().count())) == 0) return ERROR_SEM_TIMEOUT;
    if (write(fd_, report, length) < 0) return DeviceError(errno);
    return ERROR_SUCCESS;
  }
  DWORD ReadInput(uint8_t* report, size_t length, DWORD milliseconds, DWORD* read) override {
    *read = 0;
    pollfd p{fd_, POLLIN, 0};
    // poll takes -1 as "wait without limit"; 0 milliseconds only looks whether a report is there.
    int rc = poll(&p, 1, milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds));
    if (rc == 0) return ERROR_TIMEOUT;
    if (rc < 0) return DeviceError(errno);
    // Hang-up is tested before reading, so input still queued is not returned once the device is
    // gone.
    if (p.revents & (POLLHUP | POLLERR)) return ERROR_DEVICE_NOT_CONNECTED;
    // Without report ids the kernel gives the data alone; Windows puts a
    // zero report id in front.
    uint8_t* into = node_.usesReportIds ? report : report + 1;
    // One byte is kept for the id. An 8-byte report read with length 9 goes to bytes 1 to 8, byte
    // 0 becomes 0 and *read is 9.
    size_t room = node_.usesReportIds ? length : (length ? length - 1 : 0);
    ssize_t n = ::read(fd_, into, room);
    if (n < 0) return DeviceError(errno);
    if (!node_.usesReportIds && length) report[0] = 0;
    *read = static_cast<DWORD>(node_.usesReportIds ? n : n + 1);
    return ERROR_SUCCESS;
  }
  DWORD FlushInput() override {
    uint8_t buf[4096];
    pollfd p{fd_, POLLIN, 0};
    // The zero time-out ends the loop as soon as the queue is empty; each read takes one report
    // off it.
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      if (::read(fd_, buf, sizeof(buf)) <= 0) break;
    }
    return ERROR_SUCCESS;
  }

 private:
  int fd_;
  Node node_;
};

class HidrawDevices : public Backend {
 public:
  std::vector<Found> List() override {
    std::vector<Found> found;
    for (const Node& n : ListNodes())
      found.push_back({MakePath(n.identity.vendor, n.identity.product, Utf8ToWide(n.sysname)), n.identity});
    return found;
  }
  bool Owns(const std::wstring& instance) const override {
    return instance.compare(0, wcslen(kPrefix), kPrefix) == 0;
  }
  DWORD Open(const std::wstring& instance, DWORD access, DWORD share,
             std::shared_ptr<IoObject>* object) override {
    std::string sysname = WideToUtf8(instance);
    for (const Node& n : ListNodes()) {
      // Whole names are compared, so "hidraw1" does not open hidraw10.
      if (n.sysname != sysname) continue;
      bool reads = access & (GENERIC_READ | GENERIC_ALL);
      bool writes = access & (GENERIC_WRITE | GENERIC_ALL);
      // An open asking for neither reading nor writing still gets a read-only descriptor.
      int mode = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
      int fd = open(n.devnode.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return Win32ErrorFromErrno(errno);
      bool sharesAll = (share & FILE_SHARE_READ) && (share & FILE_SHARE_WRITE);
      // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this open
      // descriptor and goes when HidrawHandle closes it. Sharing reads alone counts as exclusive,
      // since flock knows only two modes.
      if (flock(fd, (sharesAll ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        close(fd);
        return ERROR_SHARING_VIOLATION;
      }
      *object = std::make_shared<HidrawHandle>(fd, n);
      return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  std::string NodeOf(const std::wstring& instance) const override { return "/dev/" + WideToUtf8(instance); }
};

}  // namespace

Backend& HidrawBackend() {
  // Built on first use, so it is ready even during static initialisation, and not deleted, so the
  // reference stays valid until the process ends.
  static auto* backend = new HidrawDevices();
  return *backend;
}

}  // namespace hid
}  // namespace w32
