// The eloam steps with the scanner control's differences switched on.
#include <eloam_steps.h>

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The steps call their log function without checking it, so a test that wants no log still has to
// pass one.
void NoLog(int, const char*, ...) {}

const char kTwoCameras[] =
    "[camera]\nname = Left\nformats = YUY2 320x240\n"
    "[camera]\nname = Right\nformats = YUY2 320x240\n";

// Searches on from one character after each hit, so overlapping hits would count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EloamSteps, ScannerFamilyDifferences) {
  const std::string journal = ck_test::MakeTempDir("journal") + "/eloam.log";
  const std::string script = ck_test::MakeTempDir("script") + "/eloam.ini";
  std::ofstream(script) << "journal = " << journal << "\n";
  setenv("ELOAM_SCRIPT", script.c_str(), 1);
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  eloam_steps::StepOptions options;
  options.removalEmptiesList = true;
  options.initDevsOnce = true;
  options.thumbnailWithoutParent = true;
  options.openOnlyWhenClosed = true;
  options.endReleasesView = true;
  {
    // The inner scope makes the destructor run before the journal is read, so a second release of
    // the video would show in the counts.
    eloam_steps::CameraSteps steps(&NoLog, options);
    // A made-up window handle, not a real window; the steps only hand it on to the SDK.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
    EXPECT_EQ(steps.InitCamera(window, window), 0);
    EXPECT_EQ(steps.InitCamera(window, window), 0);
    EXPECT_EQ(steps.DeviceCount(), 2u);  // registered once only
    EXPECT_EQ(steps.OpenAndSetCamera(0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(steps.OpenAndSetCamera(1, 0, nullptr, nullptr), -2);  // a video is open
    steps.EndCamera();
    // No video is open after EndCamera, so this -2 comes from the camera number alone.
    EXPECT_EQ(steps.OpenAndSetCamera(2, 0, nullptr, nullptr), -2);
    // Type 1 with event 2 is a removal: it empties the whole list, not just the entry at index 0.
    steps.DeviceChanged(1, 0, 2);
    EXPECT_EQ(steps.DeviceCount(), 0u);
  }
  std::ifstream in(journal);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two InitCamera calls leave one registration, and the video is released by EndCamera but not
  // again by the destructor.
  EXPECT_EQ(Count(text, "EloamGlobal_InitDevs"), 1u);
  EXPECT_EQ(Count(text, "EloamVideo_Release 0x4000 -> 1"), 1u);
  EXPECT_EQ(Count(text, "EloamView_Release 0x1000 -> 1"), 1u);
  unsetenv("ELOAM_SCRIPT");
}

}  // namespace
