// Matching device paths by ids and by the instance text at character 34.
#include "capture/usbcamera/usb_camera.h"

#include <gtest/gtest.h>

namespace {

// Checks the two static path matchers of CUSBCamra against one sample device path, with no camera
// involved. MatchDevicePath looks at the two ids alone, while MatchDeviceInstance also wants the
// instance text at its fixed place. Counted from 0, that place is the first 2 of 2a5c1c2b, so an
// edit to the sample must not shift what stands before it.
const wchar_t kPath[] =
    L"\\\\?\\usb#vid_0A1B&pid_2C3D&mi_00#6&2a5c1c2b&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

TEST(DeviceMatch, IdsMatchWhateverTheCaseAndOnlyWhole) {
  struct Case {
    const wchar_t* vid;
    const wchar_t* pid;
    bool match;
  } cases[] = {
      {L"0a1b", L"2c3d", true},   {L"0A1B", L"2C3D", true},  {L"0a1b", L"2c3e", false},
      {L"0a1", L"2c3d", false},   {L"0a1b0", L"2c3d", false}, {L"", L"2c3d", false},
      {L"2c3d", L"0a1b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CUSBCamra::MatchDevicePath(c.vid, kPath, c.pid), c.match) << c.vid << " " << c.pid;
  EXPECT_FALSE(CUSBCamra::MatchDevicePath(L"0a1b", L"\\\\?\\usb#vid_0a1b", L"2c3d"));
  EXPECT_FALSE(CUSBCamra::MatchDevicePath(nullptr, kPath, L"2c3d"));
  EXPECT_FALSE(CUSBCamra::MatchDevicePath(L"0a1b", nullptr, L"2c3d"));
}

TEST(DeviceMatch, InstanceTextStandsAtCharacter34) {
  EXPECT_TRUE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"2a5c1c2b", kPath, L"0a1b"));
  EXPECT_TRUE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"2A5C1C2B&0", kPath, L"0a1b"));
  EXPECT_TRUE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"", kPath, L"0a1b"));
  // The 6& stands at characters 32 and 33, so this text is in the path but begins two places too
  // early.
  EXPECT_FALSE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"6&2a5c1c2b", kPath, L"0a1b"));
  EXPECT_FALSE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"2a5c1c2c", kPath, L"0a1b"));
  EXPECT_FALSE(CUSBCamra::MatchDeviceInstance(L"2c3e", L"2a5c1c2b", kPath, L"0a1b"));
  EXPECT_FALSE(CUSBCamra::MatchDeviceInstance(L"2c3d", nullptr, kPath, L"0a1b"));
  // This path is only 25 characters long, so there is no character 34 to compare with.
  EXPECT_FALSE(CUSBCamra::MatchDeviceInstance(L"2c3d", L"x", L"\\\\?\\usb#vid_0a1b&pid_2c3d", L"0a1b"));
}

}  // namespace
