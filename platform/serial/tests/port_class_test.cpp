// The serial-port interface class of the SetupDi calls over the ComPortMap:
// paths, names with their COM number, descriptions and property sizing.
#include "pty_pair.h"

#include <ck_test/test_env.h>

#include <w32/error.h>
#include <w32/serial.h>
#include <w32/setupapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Has to equal kComPortGuid in port_class.cpp, since the class is found by this value.
constexpr GUID kComPortClass = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

TEST(SerialPortClass, MapPortsWithNamesAndProperties) {
  // The pairs must stay in scope for the whole test, because ListComPorts leaves out a port whose
  // device path is gone.
  serialtest::PtyPair named, plain, already;
  std::string file = ck_test::MakeTempDir("com") + "/ports.txt";
  // The three lines cover a name without a number, no name at all, and a name that already ends in
  // its number and must not get it twice. The temporary stream closes at the end of the statement,
  // so the file is complete before it is read.
  std::ofstream(file) << "COM60 = " << named.path() << ", Counter terminal\n"
                      << "COM61 = " << plain.path() << "\n"
                      << "COM62 = " << already.path() << ", Modem (COM62)\n";
  // Has to come before the device set is built, which is when the port map is consulted.
  setenv("W32_COM_PORTS", file.c_str(), 1);
  HDEVINFO set = SetupDiGetClassDevsW(&kComPortClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  struct Want {
    const wchar_t* path;
    const wchar_t* friendly;
    const wchar_t* description;
  } wants[] = {{L"\\\\.\\COM60", L"Counter terminal (COM60)", L"Counter terminal"},
               {L"\\\\.\\COM61", L"Communications Port (COM61)", L"Communications Port"},
               {L"\\\\.\\COM62", L"Modem (COM62)", L"Modem (COM62)"}};
  size_t found = 0;
  // The index has no upper bound here; the walk ends when the call fails, and the error code tells
  // the end of the list from a real failure.
  for (DWORD i = 0;; ++i) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kComPortClass, i, &data)) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
      break;
    }
    alignas(8) char buffer[600] = {};
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer);
    // This is the size of the fixed structure and not of the buffer, whose real length goes in as
    // an argument. The device path runs past the structure into the rest of the buffer.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, sizeof buffer, nullptr, &device));
    for (const Want& w : wants) {
      // The machine's own ports can be in the list too, so entries that match no wanted path are
      // passed over.
      if (std::wstring(detail->DevicePath) != w.path) continue;
      ++found;
      wchar_t text[256] = {};
      ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                    reinterpret_cast<BYTE*>(text), sizeof text, nullptr));
      EXPECT_EQ(std::wstring(text), w.friendly);
      ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, nullptr,
                                                    reinterpret_cast<BYTE*>(text), sizeof text, nullptr));
      EXPECT_EQ(std::wstring(text), w.description);
      char narrow[256] = {};
      ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_ENUMERATOR_NAME, nullptr,
                                                    reinterpret_cast<BYTE*>(narrow), sizeof narrow, nullptr));
      // A pty path such as /dev/pts/3 has a further slash after /dev/, so DescribeTty gives no bus
      // and the default applies.
      EXPECT_STREQ(narrow, "ACPI") << "a pty is no USB port";
      DWORD need = 0;
      // Four bytes cannot hold any of these names, so the call must fail and report the size it
      // needs.
      EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                     reinterpret_cast<BYTE*>(narrow), 4, &need));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      // The names are plain ASCII, one byte a character plus the terminator: "Modem (COM62)" has
      // 13 characters and needs 14 bytes.
      EXPECT_EQ(need, std::wstring(w.friendly).size() + 1);
      // A property that is not available gets an error code of its own, distinct from a buffer
      // that is too small.
      EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &device, 0x99, nullptr,
                                                     reinterpret_cast<BYTE*>(narrow), sizeof narrow, nullptr));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
  }
  // Without this count the test would pass even if none of the wanted ports were listed.
  EXPECT_EQ(found, 3u);
  SetupDiDestroyDeviceInfoList(set);
  // The variable belongs to the whole process, so it is removed before other tests run.
  unsetenv("W32_COM_PORTS");
}

}  // namespace
