// The device build through its library, as a caller loads it, over the kav
// stand-in's journal.
#include "device_adapter.h"

#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build_copy.h"
#include "stand_in_script.h"
#include "vistrel_calls.h"

namespace {

// Becomes device 1 after the red over blue camera at 0, which is why the tests open index 1 and
// expect two devices.
const char kSecondCamera[] = "[camera]\nname = Portrait Camera\nformats = YUY2 320x240\n";

class DeviceBuild : public ::testing::Test {
 protected:
  void SetUp() override { adapter_test::FilmRedOverBlue(kSecondCamera); }
  void TearDown() override {
    // The library is unloaded while its environment is still set. Clearing W32_DLL_PATH here, and
    // not in the one test that sets it, also covers a test that stops early.
    lib_.reset();
    unsetenv("W32_VIRTUAL_CAMERAS");
    unsetenv("W32_DLL_PATH");
  }
  // Loads the build from `folder` (build/bin/camera4 when empty).
  void Load(const std::string& folder = "") {
    std::string path = folder.empty() ? ck_test::BinDir() + "/camera4/libvistrel.so" : folder + "/libvistrel.so";
    lib_ = std::make_unique<ck_test::Library>(path);
    ASSERT_NO_FATAL_FAILURE(adapter_test::BindVistrel(*lib_, &c_));
  }

  // Built with the fixture, so it exists before a test calls Load and outlives the library, which
  // TearDown unloads.
  adapter_test::StandInScript script_{"KAV_SCRIPT"};
  std::unique_ptr<ck_test::Library> lib_;
  adapter_test::VistrelCalls c_;
};

TEST_F(DeviceBuild, DeviceCallsAddressTheDeviceOpenedLast) {
  ASSERT_NO_FATAL_FAILURE(Load());
  c_.width();
  FormatInfo portrait{"YUY2", 320, 240};
  ASSERT_EQ(c_.open(1, &portrait), 1);
  ASSERT_TRUE(ck_test::WaitFor([&] { return c_.width() == 320; }, 10000));
  // The wait above polls the width an unknown number of times, so the journal is emptied before
  // the calls whose lines are compared exactly.
  script_.ClearJournal();
  c_.height();
  c_.colorMode(1);
  c_.rotate(180);
  c_.deskew(1);
  c_.crop(1, 2, 3, 4);
  std::string path = ck_test::MakeTempDir("out") + "/p.jpg";
  EXPECT_EQ(c_.saveImage(path.c_str()), 1);
  c_.close();
  // The first number on each line is the device added by the adapter: crop(1, 2, 3, 4) is logged
  // as 1 1 2 3 4. The 0 after the picture path is also the adapter's.
  const std::vector<std::string> expected = {
      "kavGetHeight 1 -> 240",          "kavSetColorMode 1 1 -> 1",        "kavSetRotate 1 180 -> 1",
      "kavSetRotateCrop 1 1 -> 1",      "kavSetCropRect 1 1 2 3 4 -> 1",  "kavSaveImage 1 " + path + " 0 -> 1",
      "kavCloseDevice 1 -> 1"};
  EXPECT_EQ(script_.Lines(), expected);
}

TEST_F(DeviceBuild, BeforeAnyOpenDeviceZeroIsAddressed) {
  ASSERT_NO_FATAL_FAILURE(Load());
  script_.ClearJournal();
  c_.size();
  c_.width();
  c_.crop(5, 6, 7, 8);
  std::vector<unsigned char> buffer(16);
  c_.preview(buffer.data(), 7);
  // Each line starts with device 0, the adapter's initial number. The preview flag 7 goes through
  // unchanged.
  EXPECT_EQ(script_.Lines(), (std::vector<std::string>{"kavGetSize 0 -> 0", "kavGetWidth 0 -> 0",
                                                       "kavSetCropRect 0 5 6 7 8 -> 1",
                                                       "kavGetPreviewImage 0 7 -> 0"}));
}

TEST_F(DeviceBuild, MissingEntryPointsAnswerMissing) {
  // Must be written before Load, because the adapter looks up its entry points while the library
  // is being loaded; a later change would not touch pointers already bound.
  script_.Write("missing = kavGetWidth, kavGetDeviceName, kavSetCropRect, kavSaveToPDF\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(c_.width(), -99);
  EXPECT_EQ(c_.deviceName(0), nullptr);
  EXPECT_EQ(c_.crop(1, 1, 1, 1), -99);
  EXPECT_EQ(c_.saveToPdf("/tmp/x.pdf", 0, nullptr), -99);
  EXPECT_EQ(c_.listDevices(), 2);  // the others still answer
}

TEST_F(DeviceBuild, WithoutItsDeviceLibraryEveryCallAnswersMissing) {
  std::string folder = ck_test::MakeTempDir("kit") + "/camera4";
  adapter_test::CopyBuilt(folder, {"camera4/libvistrel.so"});
  // The search path names a folder that does hold the device library. The adapter asks for the
  // full path beside itself, so it must still come up without one.
  setenv("W32_DLL_PATH", (ck_test::BinDir() + "/camera4").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(Load(folder));
  FormatInfo format{"YUY2", 640, 480};
  unsigned char byte = 0;
  EXPECT_EQ(c_.listDevices(), -99);
  EXPECT_EQ(c_.deviceName(0), nullptr);
  EXPECT_EQ(c_.formats(0, nullptr), -99);
  EXPECT_EQ(c_.open(0, &format), -99);
  EXPECT_EQ(c_.size(), -99);
  EXPECT_EQ(c_.preview(&byte, 0), -99);
  EXPECT_EQ(c_.rotate(90), -99);
  EXPECT_EQ(c_.crop(0, 0, 1, 1), -99);
  EXPECT_EQ(c_.saveImage("/tmp/x.jpg"), -99);
  EXPECT_EQ(c_.close(), -99);
  // An empty journal shows that the -99 answers came from the adapter and that no device library
  // was reached.
  EXPECT_TRUE(script_.Lines().empty());
}

TEST_F(DeviceBuild, FindsItsDeviceLibraryInADeepFolder) {
  // The loop adds 26 characters at a time until the length is at least 200, so the adapter has to
  // read its long path whole to find the library copied beside it.
  std::string folder = ck_test::MakeTempDir("kit");
  while (folder.size() < 200) folder += "/a-rather-long-folder-name";
  folder += "/camera4";
  adapter_test::CopyBuilt(folder, {"camera4/libvistrel.so", "camera4/libkav.so"});
  ASSERT_NO_FATAL_FAILURE(Load(folder));
  EXPECT_EQ(c_.listDevices(), 2);
}

TEST(DeviceLibraryPath, CutsBeforeTheAdaptersName) {
  // The three cases take the three ways to cut: at the adapter's own name, after the last
  // backslash, and at the start when there is no folder.
  const struct {
    const char* module;
    const char* library;
  } cases[] = {
      {"Z:\\kit\\camera4\\vistrel.dll", "Z:\\kit\\camera4\\kav.dll"},
      {"Z:\\kit\\camera4\\other.dll", "Z:\\kit\\camera4\\kav.dll"},
      {"vistrel.dll", "kav.dll"},
  };
  for (const auto& c : cases) EXPECT_EQ(vistrel_device::DeviceLibraryPath(c.module), c.library) << c.module;
}

}  // namespace
