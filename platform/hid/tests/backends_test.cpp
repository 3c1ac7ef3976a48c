// One table over the HID backends: the same device, plugged into this
// process or served over a socket (and a real hidraw device when one is
// present), enumerated, opened with share modes, exchanging reports,
// timing out and unplugged.
#include <ck_test/forked_check.h>
#include <ck_test/test_env.h>

#include <hidkit/loopback_device.h>
#include <hidkit/socket_server.h>

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/hid.h>
#include <w32/hid_virtual.h>
#include <w32/sync.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hidkit::LoopbackDevice;

// In order: vendor, product, version, usage page, usage, then input, output and feature lengths.
// The lengths include the report id byte, so 33 means 32 bytes of data.
const w32::hid::Identity kIdentity{0x1234, 0xABCD, 0x0210, 0xFF00, 1, 9, 9, 33};

// A device plugged into one backend for the span of a test.
class Plugged {
 public:
  virtual ~Plugged() = default;
  virtual std::wstring Path() = 0;
  virtual void Unplug() = 0;
  // Created before the derived constructors run, since both hand it to their backend. Tests keep
  // using it directly to queue input, stall the device or look at what was written.
  std::shared_ptr<LoopbackDevice> device = std::make_shared<LoopbackDevice>(kIdentity);
};

class InProcess : public Plugged {
 public:
  InProcess() : n_(w32::hid::PlugVirtualDevice(device)) {}
  // A test may have unplugged already, in which case UnplugVirtualDevice runs a second time for
  // the same number.
  ~InProcess() override { Unplug(); }
  // Asked for once and then kept, so the path stays the same after the device is unplugged.
  std::wstring Path() override { return path_.empty() ? path_ = w32::hid::VirtualDevicePath(n_) : path_; }
  void Unplug() override { w32::hid::UnplugVirtualDevice(n_); }

 private:
  int n_;
  std::wstring path_;
};

class OverSocket : public Plugged {
 public:
  // The folder must exist and be named in W32_VIRTUAL_HID before anything is listed, since the
  // socket backend reads the variable on each call. The server's socket goes into that folder.
  OverSocket() : dir_(ck_test::MakeTempDir("hid")) {
    setenv("W32_VIRTUAL_HID", dir_.c_str(), 1);
    server_ = std::make_unique<hidkit::SocketServer>(dir_ + "/dev1.hid", device);
  }
  // Unsetting the variable keeps later cases from looking for sockets in this folder.
  ~OverSocket() override {
    server_.reset();
    unsetenv("W32_VIRTUAL_HID");
  }
  std::wstring Path() override {
    // Written out rather than asked for, so the test also pins the path format: the ids in
    // lowercase hex, then "socket&" and the socket's file name without ".hid".
    return L"\\\\?\\hid#vid_1234&pid_abcd#socket&dev1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  }
  // Stops the server but keeps the object, which the destructor releases later.
  void Unplug() override { server_->Stop(); }

 private:
  std::string dir_;
  std::unique_ptr<hidkit::SocketServer> server_;
};

struct BackendCase {
  const char* name;
  // A factory, not a device: nothing is plugged until a test calls it, and the device goes away at
  // the end of that pass of the loop.
  std::function<std::unique_ptr<Plugged>()> plug;
};

const BackendCase kBackends[] = {
    {"in-process", [] { return std::make_unique<InProcess>(); }},
    {"socket", [] { return std::make_unique<OverSocket>(); }},
};

HANDLE Open(const std::wstring& path, DWORD share) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Walks the whole SetupDi sequence a Windows program would use: class GUID, set, interfaces by
// index, then the detail record in two calls.
std::vector<std::wstring> ListedPaths() {
  GUID hid;
  HidD_GetHidGuid(&hid);
  std::vector<std::wstring> paths;
  HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  EXPECT_NE(set, INVALID_HANDLE_VALUE);
  // The enumeration refuses a record whose cbSize is not the size of the struct.
  SP_DEVICE_INTERFACE_DATA data{sizeof(data)};
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data); ++i) {
    DWORD need = 0;
    // Meant to fail: without a buffer it only stores the size needed, which the second call then
    // has room for.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &need, nullptr);
    std::vector<char> buf(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buf.data());
    // The size of the fixed struct, not of the buffer; any value but this or the 32-bit one is
    // refused.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, need, nullptr, nullptr))
      paths.push_back(detail->DevicePath);
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

// Takes a fresh snapshot on each call, so a device unplugged in between is no longer found.
bool Listed(const std::wstring& path) {
  for (const auto& p : ListedPaths())
    if (p == path) return true;
  return false;
}

TEST(HidBackends, EnumerationAttributesAndCaps) {
  for (const auto& b : kBackends) {
    auto plugged = b.plug();
    EXPECT_TRUE(Listed(plugged->Path())) << b.name;
    HANDLE h = Open(plugged->Path(), kShareAll);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << b.name << " " << GetLastError();
    HIDD_ATTRIBUTES a{sizeof(a)};
    ASSERT_TRUE(HidD_GetAttributes(h, &a));
    EXPECT_EQ(a.VendorID, 0x1234);
    EXPECT_EQ(a.ProductID, 0xABCD);
    EXPECT_EQ(a.VersionNumber, 0x0210);
    PHIDP_PREPARSED_DATA pp = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
    HIDP_CAPS caps{};
    EXPECT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
    // 33 and 9 are the lengths from kIdentity unchanged, with the report id byte already counted.
    EXPECT_EQ(caps.FeatureReportByteLength, 33);
    EXPECT_EQ(caps.InputReportByteLength, 9);
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_TRUE(HidD_FreePreparsedData(pp));
    CloseHandle(h);
  }
}

// Sharing must agree both ways: what the second open asks for has to be shared by the first, and
// the second has to share what the first already holds. Both ask for reading and writing, so in
// the last case a first handle that shares reading alone still refuses the second.
TEST(HidBackends, ShareModesRefuseWithSharingViolation) {
  struct ShareCase {
    DWORD first, second;
    bool secondOpens;
  } cases[] = {
      {kShareAll, kShareAll, true},
      {0, kShareAll, false},
      {kShareAll, 0, false},
      {FILE_SHARE_READ, kShareAll, false},
  };
  for (const auto& b : kBackends) {
    auto plugged = b.plug();
    for (const auto& c : cases) {
      HANDLE first = Open(plugged->Path(), c.first);
      ASSERT_NE(first, INVALID_HANDLE_VALUE) << b.name;
      HANDLE second = Open(plugged->Path(), c.second);
      if (c.secondOpens) {
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << b.name;
        CloseHandle(second);
      } else {
        EXPECT_EQ(second, INVALID_HANDLE_VALUE) << b.name << " " << c.first << "/" << c.second;
        // Checked straight after the failed open, before another call can change the last error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      }
      CloseHandle(first);
    }
    // Closing gives the device back.
    HANDLE again = Open(plugged->Path(), 0);
    // Sharing nothing, this open would be refused if any earlier handle were still counted.
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << b.name;
    CloseHandle(again);
  }
}

TEST(HidBackends, ReportsGoBothWaysAndReadsAreTimed) {
  for (const auto& b : kBackends) {
    auto plugged = b.plug();
    HANDLE h = Open(plugged->Path(), kShareAll);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Byte 0 is the report id, 0 here; the bytes not listed are zero.
    uint8_t report[33] = {0, 0x02, 0x08, 0x11};
    ASSERT_TRUE(HidD_SetFeature(h, report, sizeof(report))) << b.name;
    uint8_t back[33] = {0};
    ASSERT_TRUE(HidD_GetFeature(h, back, sizeof(back))) << b.name;
    // The device gives back the feature report it was sent, so byte 3 shows that the data went
    // through both directions at the right offset.
    EXPECT_EQ(back[3], 0x11);

    uint8_t out[9] = {0, 7};
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, out, sizeof(out), &done, nullptr)) << b.name;
    EXPECT_EQ(done, 9u);
    ASSERT_EQ(plugged->device->Outputs().size(), 1u);

    uint8_t in[9] = {0};
    auto before = GetTickCount();
    // Nothing is queued yet, so the read must last its 50 ms and then fail.
    EXPECT_EQ(w32::hid::ReadInputReport(h, in, sizeof(in), &done, 50), static_cast<DWORD>(ERROR_TIMEOUT));
    // 40 rather than 50 leaves room for the coarse steps of the tick count.
    EXPECT_GE(GetTickCount() - before, 40u);
    plugged->device->QueueInput({0, 1, 2});
    // Two reports are queued: ReadFile takes the first, and the flush must drop the second. If it
    // did not, the last read would return it instead of timing out.
    plugged->device->QueueInput({0, 3});
    EXPECT_TRUE(ReadFile(h, in, sizeof(in), &done, nullptr)) << b.name;
    EXPECT_EQ(in[1], 1);
    EXPECT_TRUE(HidD_FlushQueue(h));
    EXPECT_EQ(w32::hid::ReadInputReport(h, in, sizeof(in), &done, 10), static_cast<DWORD>(ERROR_TIMEOUT));
    CloseHandle(h);
  }
}

TEST(HidBackends, AStalledDeviceFailsWithinTheBound) {
  setenv("W32_HID_TIMEOUT_MS", "150", 1);
  for (const auto& b : kBackends) {
    auto plugged = b.plug();
    HANDLE h = Open(plugged->Path(), kShareAll);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Stalled only after the open, so the time measured below is that of the feature call alone.
    plugged->device->SetStalled(true);
    uint8_t report[33] = {0};
    auto before = GetTickCount();
    EXPECT_FALSE(HidD_GetFeature(h, report, sizeof(report))) << b.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT)) << b.name;
    auto took = GetTickCount() - before;
    // The lower bound shows that the call waited for the device instead of failing at once. The
    // upper one is generous because the socket handle itself waits up to a second past its
    // deadline for the server's own answer, so about 1150 ms is possible.
    EXPECT_GE(took, 140u);
    EXPECT_LT(took, 3000u);
    CloseHandle(h);
  }
  // Restores the default for the tests that follow in this process.
  unsetenv("W32_HID_TIMEOUT_MS");
}

TEST(HidBackends, UnpluggedDeviceGivesDeviceNotConnected) {
  for (const auto& b : kBackends) {
    auto plugged = b.plug();
    std::wstring path = plugged->Path();
    HANDLE h = Open(path, kShareAll);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle is still open here. Calls on it must report the device as gone, while a new open
    // of the same path, further down, reports that there is no such file.
    plugged->Unplug();
    uint8_t report[33] = {0};
    EXPECT_FALSE(HidD_SetFeature(h, report, sizeof(report))) << b.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED)) << b.name;
    EXPECT_FALSE(HidD_GetFeature(h, report, sizeof(report)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED)) << b.name;
    EXPECT_FALSE(Listed(path)) << b.name;
    EXPECT_EQ(Open(path, kShareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A handle to an unplugged device still has to be closed by its owner.
    CloseHandle(h);
  }
}

// A real hidraw device, when the machine has one readable: it is listed
// with lengths from its descriptor. Nothing is sent to it.
TEST(HidBackends, HidrawDevicesAreListedWhenPresent) {
  auto paths = ListedPaths();
  bool any = false;
  for (const auto& p : paths) {
    if (p.find(L"#hidraw") == std::wstring::npos) continue;
    any = true;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(p.rfind(L"\\\\?\\hid#vid_", 0), 0u);
  }
  // Without such a device the loop checked nothing, so the test reports a skip instead of a pass.
  if (!any) GTEST_SKIP() << "no hidraw device on this machine";
}

TEST(HidBackends, PathsThatAreNoDeviceOrNoHandleAreRefused) {
  // Well formed, but no device was plugged under this number, so the failure is a missing file.
  EXPECT_EQ(Open(L"\\\\?\\hid#vid_1234&pid_abcd#virtual&999#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 kShareAll),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HIDD_ATTRIBUTES a{sizeof(a)};
  // A number that no open returned must be refused as a handle, not followed as a pointer.
  EXPECT_FALSE(HidD_GetAttributes(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(4000)), &a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_NE(HidP_GetCaps(nullptr, nullptr), HIDP_STATUS_SUCCESS);
}

}  // namespace

namespace {

// What a library tells about a device it cannot open: the ids the path
// names, the host device behind it, the reason in words.
TEST(HidOpenFailures, IdsNodesAndReasons) {
  uint16_t vendor = 0, product = 0;
  // Upper case on purpose: the ids are found whatever the case of the path.
  EXPECT_TRUE(w32::hid::IdsOfPath(L"\\\\?\\HID#VID_072F&PID_90D5#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                                  &vendor, &product));
  EXPECT_EQ(vendor, 0x072F);
  EXPECT_EQ(product, 0x90D5);
  // "07zz" is not a hex number, so the whole path is refused even though its product id is good.
  EXPECT_FALSE(w32::hid::IdsOfPath(L"\\\\?\\hid#vid_07zz&pid_90d5#x#{}", &vendor, &product));
  EXPECT_FALSE(w32::hid::IdsOfPath(L"COM1", &vendor, &product));
  EXPECT_EQ(w32::hid::DeviceNodeOf(L"\\\\?\\hid#vid_072f&pid_90d5#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
            "/dev/hidraw3");
  // Must stay alive for the next check, because the socket's node is built from the folder
  // W32_VIRTUAL_HID names at that moment.
  OverSocket socket;
  EXPECT_EQ(w32::hid::DeviceNodeOf(socket.Path()), std::string(std::getenv("W32_VIRTUAL_HID")) + "/dev1.hid");
  InProcess inProcess;
  // Only the beginning is compared, since the rest depends on the device.
  EXPECT_EQ(w32::hid::DeviceNodeOf(inProcess.Path()).rfind("in-process device ", 0), 0u);
  struct Reason {
    DWORD error;
    const char* words;
  } reasons[] = {
      {ERROR_ACCESS_DENIED, "permission denied"},
      {ERROR_SHARING_VIOLATION, "busy (opened elsewhere without sharing)"},
      {ERROR_FILE_NOT_FOUND, "absent"},
      {ERROR_DEVICE_NOT_CONNECTED, "absent"},
      {ERROR_GEN_FAILURE, "error 31"},
  };
  // The last row covers an error without words of its own, which is given by number:
  // ERROR_GEN_FAILURE is 31.
  for (const auto& r : reasons) EXPECT_EQ(w32::hid::OpenFailureReason(r.error), r.words) << r.error;
}

// A device socket this user may not connect to is listed all the same (from
// the identity beside it, as sysfs tells a hidraw node's), and opening it
// gives ERROR_ACCESS_DENIED, as a hidraw node's mode does. Root passes
// every mode, so as root the check runs as another user.
TEST(HidOpenFailures, ASocketThisUserMayNotReachIsListedAndRefused) {
  OverSocket plugged;
  const std::string socketFile = std::string(std::getenv("W32_VIRTUAL_HID")) + "/dev1.hid";
  const std::wstring path = plugged.Path();
  // Mode 0 shuts out even the owner, which is enough for an ordinary user. Root is not stopped by
  // modes, so there 0600 keeps out the other user that the child becomes.
  ASSERT_EQ(chmod(socketFile.c_str(), geteuid() == 0 ? 0600 : 0), 0);
  // Run in a child process because giving up root cannot be undone; the test process keeps its own
  // user.
  EXPECT_TRUE(ck_test::InForkedProcess([&] {
    if (geteuid() == 0) {
      // The folder is the test run's own: passable for the other user.
      chmod(ck_test::RootDir().c_str(), 0711);
      chmod(std::getenv("W32_VIRTUAL_HID"), 0755);
      // The group goes first: once the user id is dropped, the process may no longer change its
      // group.
      if (setgid(65534) != 0 || setuid(65534) != 0) return false;
    }
    bool listed = Listed(path);
    HANDLE h = Open(path, kShareAll);
    // Read before CloseHandle, which could change it.
    DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return listed && h == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED;
  }));
}

}  // namespace
