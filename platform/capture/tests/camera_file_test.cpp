// The description file of virtual cameras: what each key means, the
// defaults, and the sections that are left out.
#include "capture/virtual/camera_description.h"

#include <w32/capture/camera_controls.h>

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using w32::capture::virtualcam::CameraDescription;
using w32::capture::virtualcam::ParseCameraList;

// The folder given as the second argument is the base for relative picture paths, so the test
// builds its own and lets "pictures = ." point at it.
TEST(CameraFile, ReadsEveryKey) {
  // The pictures are written b first with a text file beside them, so the list expected below
  // shows that names come back sorted and other file types are dropped. One byte of content is
  // enough, as parsing lists the files without needing a decodable image.
  std::string folder = ck_test::MakeTempDir("pics");
  std::ofstream(folder + "/b.png") << "x";
  std::ofstream(folder + "/a.jpg") << "x";
  std::ofstream(folder + "/notes.txt") << "x";
  auto cameras = ParseCameraList(R"(
; comment
[camera]
vid = 3c4d
pid = a1f4
instance = 2A5C1C2B&0&0000
name = 文档摄像头
fps = 25
formats = YUY2 640x480, MJPG 2592x1944@15
still = MJPG 2592x1944
pictures = .
frames_per_picture = 4
fit = contain
pattern = moving
procamp.sharpness = 0 6 1 4
camera.exposure = -13 -1 1 -6 auto
fault.open_failures = 1
fault.run_failures = 2
fault.device_lost_after_frames = 30
fault.device_back_after_ms = 100
fault.still_never_answers = yes
fault.still_unrequested_after_frames = 7
fault.stream_error_after_frames = 9
)",
                                 folder);
  ASSERT_EQ(cameras.size(), 1u);
  const CameraDescription& c = cameras[0];
  // Hex ids are brought to upper case and the instance to lower case, whatever case the file used.
  EXPECT_EQ(c.vid, "3C4D");
  EXPECT_EQ(c.pid, "A1F4");
  EXPECT_EQ(c.instance, "2a5c1c2b&0&0000");
  EXPECT_EQ(c.name, "文档摄像头");
  ASSERT_EQ(c.formats.size(), 2u);
  EXPECT_EQ(c.formats[0].subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(c.formats[0].width, 640);
  // Intervals count units of 100 ns: 10,000,000 / 25 = 400000.
  EXPECT_EQ(c.formats[0].minInterval, 400000);  // the camera's 25 frames a second
  EXPECT_EQ(c.formats[1].subtype, MEDIASUBTYPE_MJPG);
  EXPECT_EQ(c.formats[1].height, 1944);
  // 10,000,000 / 15 = 666666.67, cut down to a whole number and not rounded up.
  EXPECT_EQ(c.formats[1].minInterval, 666666);  // its own 15
  ASSERT_EQ(c.stills.size(), 1u);
  // The "." is joined to the folder as written, which is why "/./" stays in the paths.
  EXPECT_EQ(c.pictures, (std::vector<std::string>{folder + "/./a.jpg", folder + "/./b.png"}));
  EXPECT_EQ(c.framesPerPicture, 4);
  EXPECT_EQ(c.fit, w32::capture::virtualcam::PictureFit::kContain);
  EXPECT_EQ(c.pattern, w32::capture::virtualcam::Pattern::kMoving);
  // Naming one control leaves out the default set.
  EXPECT_EQ(c.procAmp.size(), 1u);
  // The four numbers are minimum, maximum, step and default, so the default is the last one, 4.
  EXPECT_EQ(c.procAmp.at(VideoProcAmp_Sharpness).range.defaultValue, 4);
  // The trailing "auto" adds the automatic flag (1) to the manual one (2), giving 3, and also
  // makes the control start in automatic mode.
  EXPECT_EQ(c.cameraControl.at(CameraControl_Exposure).range.caps, 3);
  EXPECT_TRUE(c.cameraControl.at(CameraControl_Exposure).startsAuto);
  EXPECT_EQ(c.faults.openFailures, 1);
  EXPECT_EQ(c.faults.runFailures, 2);
  EXPECT_EQ(c.faults.deviceLostAfterFrames, 30);
  EXPECT_EQ(c.faults.deviceBackAfterMs, 100);
  EXPECT_TRUE(c.faults.stillNeverAnswers);
  EXPECT_EQ(c.faults.stillUnrequestedAfterFrames, 7);
  EXPECT_EQ(c.faults.streamErrorAfterFrames, 9);
}

// Both sections hold only a format, the one key a camera can't do without.
TEST(CameraFile, DefaultsFillWhatIsNotSaid) {
  auto cameras = ParseCameraList("[camera]\nformats = YUY2 32x24\n[camera]\nformats = YUY2 32x24\n",
                                 "/tmp");
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0].vid, "0000");
  // The default name is built from the two ids, here both at their default of 0000.
  EXPECT_EQ(cameras[0].name, "Virtual Camera 0000:0000");
  EXPECT_EQ(cameras[0].fps, 30);
  EXPECT_TRUE(cameras[0].stills.empty());
  EXPECT_TRUE(cameras[0].pictures.empty());
  // The sections are identical, yet each camera needs an instance of its own, or their device
  // paths would clash.
  EXPECT_NE(cameras[0].instance, cameras[1].instance);
  EXPECT_EQ(cameras[0].procAmp.count(VideoProcAmp_Brightness), 1u);
  EXPECT_EQ(cameras[0].cameraControl.count(CameraControl_Focus), 1u);
  // A fault that isn't asked for is -1, which keeps it apart from a count of 0.
  EXPECT_EQ(cameras[0].faults.deviceLostAfterFrames, -1);
}

// One call fills both lists. The second section is dropped for its rate of 1, so the empty third
// one lands at index 1 and shows the defaults.
TEST(CameraFile, MicrophonesHaveTheirOwnSections) {
  w32::capture::virtualcam::CameraList list;
  w32::capture::virtualcam::ParseDeviceFile(
      "[microphone]\nname = Mic\nrate = 16000\nchannels = 2\nbits = 8\ntone = 440\n"
      "[microphone]\nrate = 1\n[microphone]\n[camera]\nformats = YUY2 16x8\n",
      "/tmp", &list);
  ASSERT_EQ(list.microphones.size(), 2u);  // the one with a bad rate is left out
  EXPECT_EQ(list.microphones[0].name, "Mic");
  EXPECT_EQ(list.microphones[0].rate, 16000);
  EXPECT_EQ(list.microphones[0].channels, 2);
  EXPECT_EQ(list.microphones[0].bits, 8);
  EXPECT_EQ(list.microphones[0].toneHz, 440);
  EXPECT_EQ(list.microphones[1].name, "Virtual Microphone");
  EXPECT_EQ(list.microphones[1].rate, 44100);
  EXPECT_EQ(list.cameras.size(), 1u);
}

// Each bad line goes into a section that is otherwise valid, followed by a good one. Exactly one
// camera, named Fine, must remain: the bad value costs its whole section, and parsing carries on
// after it.
TEST(CameraFile, SectionsWithBadValuesAreLeftOut) {
  // Some entries fail only by their numbers: YUY2 stores pixels in pairs, so a width of 641
  // doesn't fit; the sharpness default of 9 is above its maximum of 6; the zoom step is 0. A "#"
  // can't be in an instance because it separates the parts of a device path.
  const char* bad[] = {
      "vid = 3C4",
      "pid = XYZW",
      "formats = YUY2 640",
      "formats = NV12 640x480",
      "formats = YUY2 641x480",
      "formats = YUY2 640x480@0",
      "fps = 0",
      "instance = a#b",
      "pictures = /no/such/picture.jpg",
      "procamp.sharpness = 0 6 1 9",
      "procamp.loudness = 0 6 1 4",
      "camera.zoom = 0 6 0 4",
      "fault.run_failures = -1",
      "fault.still_never_answers = maybe",
      "fit = cover",
      "colour = red",
      "no equals sign",
  };
  for (const char* line : bad) {
    std::string text = std::string("[camera]\nformats = YUY2 32x24\n") + line +
                       "\n[camera]\nname = Fine\nformats = YUY2 32x24\n";
    auto cameras = ParseCameraList(text, "/tmp");
    ASSERT_EQ(cameras.size(), 1u) << line;
    EXPECT_EQ(cameras[0].name, "Fine") << line;
  }
  // Without a format the section is dropped even though nothing in it is wrong.
  EXPECT_TRUE(ParseCameraList("[camera]\nname = No formats\n", "/tmp").empty());
  EXPECT_TRUE(ParseCameraList("[speaker]\nname = x\n", "/tmp").empty());
}

}  // namespace
