// SetupDi enumeration: buffer sizing, list ends and bad arguments.
#include <hidkit/loopback_device.h>

#include <w32/error.h>
#include <w32/hid.h>
#include <w32/hid_virtual.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives device enumeration through the SetupDi calls as a Windows program would. The first test
// plugs a loopback device, opens a set of present interfaces and raises the index until the
// enumeration fails, asking for the detail size before fetching the detail. It picks out its own
// device by comparing paths, and unplugs it at the end because the table of virtual devices is
// shared by the whole process. The second test passes wrong arguments and checks the error codes.
TEST(SetupApi, DetailBufferIsSizedFirstAndPathsComeInBothWidths) {
  int n = w32::hid::PlugVirtualDevice(std::make_shared<hidkit::LoopbackDevice>(w32::hid::Identity{0x072F, 0x90D5}));
  GUID hid;
  HidD_GetHidGuid(&hid);
  HDEVINFO set = SetupDiGetClassDevsA(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{sizeof(data)};
  DWORD index = 0;
  std::wstring want = w32::hid::VirtualDevicePath(n);
  std::string found;
  for (; SetupDiEnumDeviceInterfaces(set, nullptr, &hid, index, &data); ++index) {
    DWORD need = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<char> buf(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    // A 4-byte cbSize and one char of path make 5 when packed; sizeof can differ where the
    // structure is padded.
    detail->cbSize = 5;  // as a 32-bit caller sizes it
    SP_DEVINFO_DATA dev{sizeof(dev)};
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, &dev));
    if (w32::Utf8ToWide(detail->DevicePath) == want) found = detail->DevicePath;
  }
  // The loop ends on any failure, so this tells the end of the list from a real error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_NE(found.find("vid_072f&pid_90d5"), std::string::npos);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  w32::hid::UnplugVirtualDevice(n);
}

TEST(SetupApi, BadArgumentsAreRefused) {
  GUID hid;
  HidD_GetHidGuid(&hid);
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_DEVICEINTERFACE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A class nobody registered lists nothing.
  GUID other = hid;
  // One flipped bit makes a well-formed GUID that is not the HID class, so the set opens but is
  // empty.
  other.Data1 ^= 1;
  HDEVINFO set = SetupDiGetClassDevsW(&other, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{sizeof(data)};
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &other, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // The list is empty, so this expects the size check to come before the end-of-list answer.
  data.cbSize = 3;
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &other, 0, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  SetupDiDestroyDeviceInfoList(set);
}

}  // namespace
