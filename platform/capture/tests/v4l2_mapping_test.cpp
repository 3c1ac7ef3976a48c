// The parts of the V4L2 backend that need no device: device paths,
// formats, controls, and what sysfs says about a node.
#include "capture/device_path.h"
#include "capture/v4l2/v4l2_controls.h"
#include "capture/v4l2/v4l2_formats.h"
#include "capture/v4l2/v4l2_sysfs.h"

#include <w32/capture/camera_controls.h>

#include <ck_test/test_env.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace w32::capture;
using namespace w32::capture::v4l2;

// Checks the translations between V4L2 and DirectShow terms with fixed inputs: ids into a device
// path, pixel formats and frame intervals into capabilities, control ids and ranges, and a sysfs
// tree into node details. The tests share no state, and the sysfs one builds its tree in a
// temporary directory. Here the ids and the instance come out in lower case and the interface
// number gets two digits. The text before the instance, from the leading backslashes through
// "#6&", is 34 characters long.
TEST(V4l2Mapping, DevicePathCarriesIdsAndInstanceAtCharacter34) {
  std::wstring path = RenderDevicePath("046D", "0825", 2, "1A2B3C4D&0&0002");
  EXPECT_EQ(path,
            L"\\\\?\\usb#vid_046d&pid_0825&mi_02#6&1a2b3c4d&0&0002"
            L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
  EXPECT_EQ(path.substr(kDevicePathInstanceOffset, 8), L"1a2b3c4d");
}

TEST(V4l2Mapping, PixelFormatsAndFrameIntervals) {
  GUID subtype;
  ASSERT_TRUE(SubtypeForPixelFormat(V4L2_PIX_FMT_YUYV, &subtype));
  EXPECT_EQ(subtype, MEDIASUBTYPE_YUY2);
  ASSERT_TRUE(SubtypeForPixelFormat(V4L2_PIX_FMT_MJPEG, &subtype));
  EXPECT_EQ(subtype, MEDIASUBTYPE_MJPG);
  EXPECT_FALSE(SubtypeForPixelFormat(V4L2_PIX_FMT_NV12, &subtype));
  EXPECT_EQ(PixelFormatForSubtype(MEDIASUBTYPE_MJPG), V4L2_PIX_FMT_MJPEG);
  // Zero stands for a subtype with no V4L2 counterpart.
  EXPECT_EQ(PixelFormatForSubtype(MEDIASUBTYPE_RGB24), 0u);

  EXPECT_EQ(IntervalFromFraction({1, 30}), 333333);
  // Rounded to the nearest 100 ns: 1001 / 30000 s is 333666.7 units, giving 333667, while 1/30 s
  // is 333333.3 and goes down.
  EXPECT_EQ(IntervalFromFraction({1001, 30000}), 333667);
  // A zero denominator gives 0 instead of a division by zero.
  EXPECT_EQ(IntervalFromFraction({1, 0}), 0);
  Fraction f = FractionFromInterval(333333);
  EXPECT_EQ(f.numerator, 333333u);
  EXPECT_EQ(f.denominator, 10000000u);
  f = FractionFromInterval(2000000);
  // The fraction is reduced: 2000000 / 10000000 becomes 1/5, while 333333 shares no factor with
  // 10000000 and stays as it is.
  EXPECT_EQ(f.numerator, 1u);
  EXPECT_EQ(f.denominator, 5u);

  std::vector<FormatOption> formats = {
      {V4L2_PIX_FMT_YUYV, {{640, 480, {{1, 30}, {1, 15}, {1, 5}}}, {1280, 720, {{1, 10}}}}},
      {V4L2_PIX_FMT_NV12, {{640, 480, {{1, 30}}}}},
      {V4L2_PIX_FMT_MJPEG, {{2592, 1944, {}}}},
  };
  auto caps = CapsForFormats(formats);
  // Each size of a usable format makes one capability: two for YUYV and one for MJPEG.
  ASSERT_EQ(caps.size(), 3u);  // NV12 is passed over
  EXPECT_EQ(caps[0].minInterval, 333333);
  // The longest interval is the slowest rate: 1/5 s is 2000000 units.
  EXPECT_EQ(caps[0].maxInterval, 2000000);
  EXPECT_EQ(caps[1].width, 1280);
  EXPECT_EQ(caps[1].minInterval, caps[1].maxInterval);
  EXPECT_EQ(caps[2].subtype, MEDIASUBTYPE_MJPG);
  EXPECT_EQ(caps[2].minInterval, 333333);  // no intervals named: 30 a second
}

TEST(V4l2Mapping, ControlsMapToV4l2Controls) {
  struct Case {
    ControlSet set;
    LONG property;
    bool mapped;
    uint32_t id, autoId;
  } cases[] = {
      {ControlSet::kVideoProcAmp, VideoProcAmp_Brightness, true, V4L2_CID_BRIGHTNESS, 0},
      {ControlSet::kVideoProcAmp, VideoProcAmp_Sharpness, true, V4L2_CID_SHARPNESS, 0},
      {ControlSet::kVideoProcAmp, VideoProcAmp_WhiteBalance, true,
       V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
      {ControlSet::kVideoProcAmp, VideoProcAmp_Gain, true, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
      {ControlSet::kVideoProcAmp, VideoProcAmp_ColorEnable, false, 0, 0},
      {ControlSet::kCameraControl, CameraControl_Focus, true, V4L2_CID_FOCUS_ABSOLUTE,
       V4L2_CID_FOCUS_AUTO},
      {ControlSet::kCameraControl, CameraControl_Exposure, true, V4L2_CID_EXPOSURE_ABSOLUTE,
       V4L2_CID_EXPOSURE_AUTO},
      {ControlSet::kCameraControl, CameraControl_Zoom, true, V4L2_CID_ZOOM_ABSOLUTE, 0},
      {ControlSet::kCameraControl, CameraControl_Roll, false, 0, 0},
      {ControlSet::kCameraControl, 99, false, 0, 0},
  };
  for (const Case& c : cases) {
    ControlMapping m;
    EXPECT_EQ(MapControl(c.set, c.property, &m), c.mapped) << c.property;
    // Checked for refused properties too, so both ids must read 0 when nothing was mapped.
    EXPECT_EQ(m.id, c.id) << c.property;
    EXPECT_EQ(m.autoId, c.autoId) << c.property;
  }
  ControlMapping exposure;
  MapControl(ControlSet::kCameraControl, CameraControl_Exposure, &exposure);
  // Exposure's automatic control is a menu and not a switch, so the mapping carries the values for
  // on and off.
  EXPECT_EQ(exposure.autoOn, V4L2_EXPOSURE_APERTURE_PRIORITY);
  EXPECT_EQ(exposure.autoOff, V4L2_EXPOSURE_MANUAL);
}

TEST(V4l2Mapping, ExposureIsLog2SecondsOverTheDeviceRange) {
  // V4L2 counts exposure in 100 µs units, so 10000 is one second, or 2^0. The result is the
  // nearest power of two.
  EXPECT_EQ(ExposureLog2FromV4l2(312), -5);  // 31.2 ms is about 1/32 s
  EXPECT_EQ(ExposureLog2FromV4l2(10000), 0);
  // 10000 / 32 = 312.5, rounded up to 313.
  EXPECT_EQ(ExposureV4l2FromLog2(-5), 313);
  EXPECT_EQ(ExposureV4l2FromLog2(1), 20000);
  ControlMapping exposure;
  MapControl(ControlSet::kCameraControl, CameraControl_Exposure, &exposure);
  ControlRange r = MapRange(exposure, 3, 2047, 1, 166, true);
  // One power lower, 2^-12 s, would be 2.4 units and below the device's minimum of 3.
  EXPECT_EQ(r.min, -11);  // 2^-11 s = 4.9 units, the first power inside [3, 2047]
  // The next power, 2^-2 s, is 2500 units and above 2047.
  EXPECT_EQ(r.max, -3);   // 2^-3 s = 1250 units
  EXPECT_EQ(r.step, 1);
  // 166 units are 16.6 ms, close to 1/64 s.
  EXPECT_EQ(r.defaultValue, -6);
  // Automatic (1) and manual (2) together; the brightness range below has no automatic mode and
  // gets 2 alone.
  EXPECT_EQ(r.caps, 3);
  // 2^-13 s is about 1.2 units, under the minimum.
  EXPECT_EQ(ToV4l2Value(exposure, -13, 3, 2047), 3);  // clamped to the device

  ControlMapping brightness;
  MapControl(ControlSet::kVideoProcAmp, VideoProcAmp_Brightness, &brightness);
  r = MapRange(brightness, -64, 64, 0, 0, false);
  // The device reported a step of 0, which becomes 1.
  EXPECT_EQ(r.step, 1);
  EXPECT_EQ(r.caps, 2);
  EXPECT_EQ(ToControlValue(brightness, -20), -20);
}

TEST(V4l2Mapping, SysfsGivesIdsInterfaceAndAStableInstance) {
  namespace fs = std::filesystem;
  fs::path root = ck_test::MakeTempDir("sysfs");
  fs::path usb = root / "devices/pci0000:00/usb1/1-2";
  fs::path iface = usb / "1-2:1.0";
  fs::path platform = root / "devices/platform/vivid.0";
  fs::create_directories(iface);
  fs::create_directories(platform);
  std::ofstream(usb / "idVendor") << "3c4d\n";
  std::ofstream(usb / "idProduct") << "a1f4\n";
  std::ofstream(iface / "bInterfaceNumber") << "02\n";
  // Nodes 3 and 0 hang on one USB interface and 11 on a platform device without ids. They are made
  // out of order to test the sorting.
  for (int n : {3, 0, 11}) {
    fs::path node = root / "class/video4linux" / ("video" + std::to_string(n));
    fs::create_directories(node);
    // As in sysfs, device is a link. It leads to the interface directory, while the vendor and
    // product ids are in the directory above it.
    fs::create_directory_symlink(n == 11 ? platform : iface, node / "device");
    if (n != 11) std::ofstream(node / "name") << "USB Camera: USB Camera\n";
  }
  // Sorted as numbers: as text, 11 would come before 3.
  EXPECT_EQ(ListVideoNodes(root.string()), (std::vector<int>{0, 3, 11}));

  NodeInfo info;
  ASSERT_TRUE(ReadNodeInfo(root.string(), 3, &info));
  EXPECT_EQ(info.devnode, "/dev/video3");
  EXPECT_EQ(info.name, "USB Camera: USB Camera");
  EXPECT_EQ(info.vid, "3c4d");
  EXPECT_EQ(info.pid, "a1f4");
  EXPECT_EQ(info.interfaceNumber, 2);
  EXPECT_EQ(info.instance, InstanceText("1-2", 2));
  // Eight characters made from the port come first, then the interface number in four digits.
  EXPECT_EQ(info.instance.substr(8), "&0&0002");
  NodeInfo same;
  ReadNodeInfo(root.string(), 0, &same);
  EXPECT_EQ(same.instance, info.instance);  // one port, one instance

  NodeInfo other;
  ASSERT_TRUE(ReadNodeInfo(root.string(), 11, &other));
  // With no USB ids to read the node is still accepted, with zeros for its ids and a name made
  // from its number.
  EXPECT_EQ(other.vid, "0000");
  EXPECT_EQ(other.name, "Video Device 11");
  EXPECT_NE(other.instance, info.instance);
  // A node that does not exist is the case that fails.
  EXPECT_FALSE(ReadNodeInfo(root.string(), 5, &other));
}

}  // namespace
