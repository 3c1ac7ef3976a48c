/*
 * Checks the reset against a record full of junk, and shows that a copied record keeps its values
 * when its source changes.
 */
#include "api/settings/device_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

TEST(DeviceSettings, ResetGivesTheDefaults) {
  mvcam::DeviceSettings s;
  // With this fill a field that the reset skips shows up; fresh stack memory might be zero by
  // chance.
  std::memset(&s, 0x5A, sizeof s);
  mvcam::ResetDeviceSettings(s);
  EXPECT_EQ(s.modelType, -1);
  EXPECT_EQ(s.state, -4);
  EXPECT_EQ(s.xDpi, 96);
  EXPECT_EQ(s.yDpi, 96);
  EXPECT_EQ(s.cutMargin, 10);
  EXPECT_EQ(s.jpegQuality, 60);
  EXPECT_TRUE(s.preferMjpg);
  // Everything else is 0, empty or null.
  EXPECT_EQ(s.vid[0], L'\0');
  EXPECT_EQ(s.pid[0], L'\0');
  EXPECT_EQ(s.name[0], L'\0');
  EXPECT_EQ(s.window, nullptr);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_FALSE(s.mjpgOffered || s.mjpgChosen || s.stillPinOffered || s.stillPinChosen);
  EXPECT_EQ(s.angle, 0);
  // The OR is 0 only if all four edges are 0; a sum could cancel, as -5 + 5 does.
  EXPECT_EQ(s.savedCropBox.left | s.savedCropBox.top | s.savedCropBox.right | s.savedCropBox.bottom, 0);
  EXPECT_EQ(s.colorMode, 0);
  EXPECT_EQ(s.cutPageType, 0);
  EXPECT_EQ(s.enhance, 0);
  EXPECT_EQ(s.perspective, 0);
}

TEST(DeviceSettings, CopiesAreIndependent) {
  // The memset in the reset relies on this too; a std::wstring member would stop the build here.
  static_assert(std::is_trivially_copyable<mvcam::DeviceSettings>::value, "copied whole, by value");
  mvcam::DeviceSettings slot;
  mvcam::ResetDeviceSettings(slot);
  slot.jpegQuality = 80;
  mvcam::DeviceSettings capture = slot;  // what a capture takes
  slot.jpegQuality = 20;                 // a property export changes the slot meanwhile
  slot.angle = 90;
  EXPECT_EQ(capture.jpegQuality, 80);
  EXPECT_EQ(capture.angle, 0);
}

}  // namespace
