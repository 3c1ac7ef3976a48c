// Discovery against virtual cameras, through the USB camera source.
#include "capture/devices/resolution_tables.h"
#include "capture/discovery/camera_discovery.h"
#include "capture/discovery/camera_queries.h"

#include <ck_test/virtual_cameras.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using mvcam::DeviceLists;

using Cameras = ck_test::VirtualCameraFile;

// The extra lines come last and so fall into this camera's section; each must bring its own line
// end, because further cameras are appended straight after it.
std::string Camera(const std::string& vid, const std::string& pid, const std::string& extra = "") {
  return "[camera]\nvid = " + vid + "\npid = " + pid + "\nformats = YUY2 64x48\n" + extra;
}

struct Found {
  int32_t model = -7;
  wchar_t vid[mvcam::kDeviceIdChars] = {};
  wchar_t pid[mvcam::kDeviceIdChars] = {};
  wchar_t name[mvcam::kDeviceNameChars] = {};
  std::wstring Ids() const { return std::wstring(vid) + L":" + pid; }
};

// Uses new lists for each call. A list once filled is kept, so shared ones would still show the
// cameras of an earlier case.
Found Document() {
  DeviceLists lists;
  Found f;
  mvcam::FindDocumentCamera(lists, f.model, f.vid, f.pid, f.name);
  return f;
}

// The first camera is written in lower case and must come back as 3C4D:A1F4, because the known
// pairs are compared exactly.
TEST(UsbDiscovery, ListsEveryCameraWithUpperCaseIds) {
  Cameras cameras(Camera("3c4d", "a1f4") + Camera("1E4E", "0109") + Camera("046D", "0825"));
  mvcam::VideoDeviceList list;
  mvcam::EnumerateVideoDevices(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].vid, L"3C4D");
  EXPECT_EQ(list[0].pid, L"A1F4");
  EXPECT_EQ(list[2].pid, L"0825");
}

TEST(UsbDiscovery, NoCameraGivesAnEmptyList) {
  Cameras cameras("");
  // Starts with a made-up entry to show that the enumeration replaces the content of the list and
  // does not add to it.
  mvcam::VideoDeviceList list = {{L"X", L"Y"}};
  mvcam::EnumerateVideoDevices(list);
  EXPECT_TRUE(list.empty());
}

// All three pairs are known to the document slot; the one listed last stands first among them in
// the table.
TEST(UsbDiscovery, DocumentSlotFollowsTheTableOrder) {
  Cameras cameras(Camera("3C4D", "B1F4") + Camera("3C4E", "B1F4") + Camera("3C4D", "1A2B"));
  EXPECT_EQ(Document().Ids(), L"3C4D:1A2B");
}

// The four numbers are minimum, maximum, step and default, so "0 100 1 40" is default 40 of 100,
// model 0. Naming any control replaces the common set: a line with Sharpness alone leaves the
// camera without Gain, which turns 50/100 from 12 into 6, and a line with brightness alone leaves
// it without Sharpness.
TEST(UsbDiscovery, ModelTypeFromTheCamerasControls) {
  const struct {
    const char* controls;
    int model;
  } cases[] = {
      {"procamp.sharpness = 0 100 1 40\n", 0},
      {"procamp.sharpness = 0 10 1 3\n", 1},
      {"procamp.sharpness = 0 6 1 4\n", 4},
      {"procamp.sharpness = 0 15 1 4\n", 10},
      {"procamp.sharpness = 0 20 1 10\n", 5},
      {"procamp.sharpness = 0 100 1 28\n", 7},
      // (Default 28 with maximum 6, class 8, is a range no virtual camera
      // accepts; the class tables are tested on their own.)
      {"procamp.sharpness = 0 100 1 50\n", 6},  // no Gain control
      {"procamp.sharpness = 0 100 1 50\nprocamp.gain = 0 100 1 0\n", 12},
      {"", 12},  // the common controls: Sharpness 0..100 (50) and Gain
      {"procamp.sharpness = 0 10 1 7\n", 9},
      {"procamp.sharpness = 0 10 1 5\n", 11},
      // A class the tables do not know: the ids match, the slot stays empty.
      {"procamp.sharpness = 0 6 1 6\n", -1},
      {"procamp.brightness = 0 6 1 6\n", -1},  // no Sharpness at all
  };
  for (auto& c : cases) {
    // Each case installs its own camera, and the object has to stay in scope while Document()
    // searches.
    Cameras cameras(Camera("3C4D", "A640", c.controls));
    Found f = Document();
    EXPECT_EQ(f.model, c.model) << c.controls;
    EXPECT_EQ(f.Ids(), L"3C4D:A640");
  }
}

// Both cameras have the same range, 97 of 100, so the different results come from the slots' own
// class tables: 4 for portrait, none for the third slot.
TEST(UsbDiscovery, PortraitAndThirdProbes) {
  Cameras cameras(Camera("1E4E", "012C", "procamp.sharpness = 0 100 1 97\n") +
                  Camera("1E4F", "E0C8", "procamp.sharpness = 0 100 1 97\n"));
  DeviceLists lists;
  Found portrait, third;
  mvcam::FindPortraitCamera(lists, portrait.vid, portrait.pid, portrait.model);
  mvcam::FindThirdCamera(lists, third.vid, third.pid, third.model);
  EXPECT_EQ(portrait.Ids(), L"1E4E:012C");
  EXPECT_EQ(portrait.model, 4);
  EXPECT_EQ(third.Ids(), L"1E4F:E0C8");
  EXPECT_EQ(third.model, -1);
}

TEST(UsbDiscovery, PixelFormatsStillOutputAndSizes) {
  Cameras cameras(
      "[camera]\nvid = 3C4D\npid = A640\n"
      "formats = YUY2 640x480, MJPG 640x480, YUY2 640x480, MJPG 3742x2806\n"
      "still = YUY2 1600x1200\n" +
      Camera("1E4E", "0109"));
  EXPECT_TRUE(mvcam::HasMjpgFormat(L"3C4D", L"A640"));
  EXPECT_TRUE(mvcam::HasStillPin(L"3C4D", L"A640"));
  EXPECT_FALSE(mvcam::HasMjpgFormat(L"1E4E", L"0109"));
  EXPECT_FALSE(mvcam::HasStillPin(L"1E4E", L"0109"));
  // Empty and unknown ids answer false, the same as a camera that lacks the feature, so a caller
  // cannot tell the two apart.
  EXPECT_FALSE(mvcam::HasMjpgFormat(L"", L""));
  EXPECT_FALSE(mvcam::HasStillPin(L"9999", L"9999"));

  mvcam::ResolutionList list;
  mvcam::ReadDeviceResolutions(list, L"3C4D", L"A640", false);
  // The 1600x1200 still size and the MJPG-only 3742x2806 must not appear in this list either.
  ASSERT_EQ(list.size(), 1u);  // 640x480 offered twice in YUY2, kept once
  EXPECT_EQ(list[0].width, 640);
  EXPECT_EQ(list[0].flag, 1);

  // The model 4 list of the document camera A640.
  DeviceLists lists;
  // The MJPG sizes 640x480 and 3742x2806 join three built-in ones. As 3742x2806 is in both groups,
  // 4 entries remain.
  mvcam::BuildResolutionList(lists, L"3C4D", L"A640", 4, true);
  const mvcam::ResolutionList& built = *lists.Resolutions(0);
  ASSERT_EQ(built.size(), 4u);
  // The larger sizes come first. The flag is 1 for 640x480, which only the camera reported, and 0
  // for the built-in sizes, including the one that the camera reports too.
  const int expected[][3] = {{4608, 3456, 0}, {4000, 3000, 0}, {3742, 2806, 0}, {640, 480, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(built[i].width, expected[i][0]) << i;
    EXPECT_EQ(built[i].height, expected[i][1]) << i;
    EXPECT_EQ(built[i].flag, expected[i][2]) << i;
  }

  // The list still holds 640x480 from the earlier read, so an empty result shows that it is
  // cleared even when the camera is not found.
  mvcam::ReadDeviceResolutions(list, L"9999", L"9999", true);
  EXPECT_TRUE(list.empty());
}

// An absent camera leaves the probe at its start values. No class has -1024 as default and
// maximum, so the model comes out as -1 without a separate error.
TEST(UsbDiscovery, ProbeOfAnAbsentCameraMatchesNothing) {
  Cameras cameras(Camera("1E4E", "0109"));
  mvcam::ModelProbe probe = mvcam::ProbeCameraRanges(L"3C4D", L"A640");
  EXPECT_EQ(probe.sharpness.defaultValue, -1024);
  EXPECT_EQ(probe.sharpness.maximum, -1024);
  EXPECT_FALSE(probe.gainRangeRead);
  EXPECT_EQ(mvcam::ProbeDocumentModelType(L"3C4D", L"A640"), -1);
}

}  // namespace
