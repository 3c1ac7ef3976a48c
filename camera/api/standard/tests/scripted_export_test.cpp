// The exports in-process over scripted cameras and device holders: a
// started document camera whose display shows a page on a desk. Covers what
// the built library cannot show without frame sources: the standard
// interface on an open camera, captures and live device properties.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MVCameraInterface.h"
#include "api/frame/last_error.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "desk_photo.h"
#include "page_files.h"
#include "scripted_camera_queries.h"
#include "scripted_slot_holder.h"
#include "vistrel.h"

namespace {

using namespace mvcam_test;
namespace scripted = mvcam::scripted;

// Runs the exports in-process against a scripted camera list and scripted device holders, so a
// case can compare a return value with the slot's stored settings and with the journal of calls
// the holder received. SetUp installs the script and Open() then lists, picks a format and opens
// camera 0 as a caller would. Slot() needs the session and Journal() a holder, so the cases open
// the camera before using them. The session outlives a single case, which is why TearDown closes
// the camera.
constexpr int kWidth = 1280, kHeight = 960;

class ScriptedExports : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    // Camera 0 offers the size that Open() looks for; camera 1 has only 640x480 and is listed but
    // not successfully started by these cases.
    auto document = scripted::MakeCamera(L"3C4D", L"A640", 4, 6, {{640, 480}, {kWidth, kHeight}});
    document.mjpgSizes = {{640, 480}, {kWidth, kHeight}};
    auto portrait = scripted::MakeCamera(L"1E4E", L"01F4", 3, 10, {{640, 480}});
    scripted::SetCameras({document, portrait});
    scripted::HolderScript script;
    script.displayFrame = photo_.frame;
    // One flat colour, unlike the desk photo, so a capture shows which of the two frames it was
    // made from.
    script.composedFrame = cv::Mat(kHeight, kWidth, CV_8UC3, cv::Scalar(0, 0, 200));
    script.sourceWidth = kWidth;
    script.sourceHeight = kHeight;
    scripted::SetHolderScript(script);
    // The switch outlives a case: OpenMakesTheCameraCurrent turns it on, and without this reset
    // later opens would fail.
    scripted::SetHolderCreationFails(false);
  }
  void TearDown() override { CloseCamera(); }

  // Lists and opens camera 0 at kWidth x kHeight.
  void Open() {
    ASSERT_EQ(ListDevices(), 2);
    // With a null array the call only tells the count; the second call fills an array of that
    // size.
    int count = GetSupportedFormats(0, nullptr);
    ASSERT_GT(count, 0);
    std::vector<FormatInfo> formats(static_cast<size_t>(count));
    ASSERT_EQ(GetSupportedFormats(0, formats.data()), count);
    // Points into `formats`, so it is valid only while that vector lives, which covers the
    // OpenCamera call.
    const FormatInfo* chosen = nullptr;
    for (const FormatInfo& f : formats)
      if (f.width == kWidth && f.height == kHeight) chosen = &f;
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(OpenCamera(0, chosen), 1);
  }
  const scripted::HolderJournal& Journal() { return *scripted::HolderJournals().at(0); }
  // Dereferences the current session unchecked, so a camera must have been opened or listed first.
  mvcam::DeviceSettings& Slot(int slot) { return mvcam::CurrentSession()->Settings(slot); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  DeskPhoto photo_ = MakeDeskPhoto(cv::Size(kWidth, kHeight));
  std::string dir_ = ck_test::MakeTempDir("out");
};

TEST_F(ScriptedExports, FormatsAreCountedFilledAndLeaveTheLastError) {
  ASSERT_EQ(ListDevices(), 2);
  M_SetColorMode(7, 0);  // a failure to keep: bad device
  ASSERT_EQ(mvcam::LastErrorCode(), -1);
  int count = GetSupportedFormats(0, nullptr);
  ASSERT_GE(count, 2);
  // One entry more than the count, filled with 0x5A, shows whether the call writes beyond its
  // entries.
  std::vector<FormatInfo> formats(static_cast<size_t>(count) + 1);
  std::memset(formats.data(), 0x5A, sizeof(FormatInfo) * formats.size());
  EXPECT_EQ(GetSupportedFormats(0, formats.data()), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_STREQ(formats[i].name, "MJPG") << i;
    EXPECT_EQ(formats[i].name[5], 0x5A) << i;  // five bytes written: "MJPG" and its terminator
    if (i > 0) {
      // Formats come by falling area; equal areas may follow each other.
      EXPECT_LE(formats[i].width * formats[i].height, formats[i - 1].width * formats[i - 1].height);
    }
  }
  EXPECT_EQ(formats[count].width, 0x5A5A5A5A);  // nothing past the count
  // Still the code left by M_SetColorMode(7, 0): successful format queries do not clear the last
  // error.
  EXPECT_EQ(mvcam::LastErrorCode(), -1);
  EXPECT_EQ(GetSupportedFormats(5, formats.data()), -1);
}

TEST_F(ScriptedExports, OpenMakesTheCameraCurrent) {
  Open();
  EXPECT_EQ(mvcam::CurrentDeviceIndex(), 0);
  EXPECT_EQ(GetWidth(), kWidth);
  EXPECT_EQ(GetHeight(), kHeight);
  EXPECT_EQ(GetSize(), kWidth * kHeight * 3);
  EXPECT_EQ(GetSizeEx(), kWidth * kHeight * 3);
  EXPECT_EQ(Journal().displayMode, 1);  // a preview window of the library's own
  EXPECT_EQ(Journal().Count("HideOwnWindow"), 1);
  // No portrait camera frame source to open in this script: the index
  // stays where it was when a start fails.
  scripted::SetHolderCreationFails(true);
  EXPECT_EQ(OpenCamera(1, nullptr), 0);
  EXPECT_EQ(mvcam::CurrentDeviceIndex(), 0);
}

TEST_F(ScriptedExports, PreviewFramesComeBottomUp) {
  Open();
  std::vector<unsigned char> buffer(static_cast<size_t>(GetSize()));
  ASSERT_EQ(GetPreviewImage(buffer.data(), 0), 1);
  // 1280 x 3 = 3840 bytes, already a multiple of four, so the rows follow each other without
  // padding.
  const size_t row = static_cast<size_t>(kWidth) * 3;
  EXPECT_EQ(std::memcmp(buffer.data(), photo_.frame.ptr(kHeight - 1), row), 0);
  EXPECT_EQ(std::memcmp(buffer.data() + row * (kHeight - 1), photo_.frame.ptr(0), row), 0);
  // Buffer row 100 is picture row 960 - 1 - 100 = 859, which is kHeight - 101.
  EXPECT_EQ(std::memcmp(buffer.data() + row * 100, photo_.frame.ptr(kHeight - 101), row), 0);
}

TEST_F(ScriptedExports, ColourModesRotationAndCrop) {
  Open();
  EXPECT_EQ(SetColorMode(3), 1);
  EXPECT_EQ(Slot(0).colorMode, 0);
  EXPECT_EQ(Slot(0).enhance, 1);
  EXPECT_EQ(SetColorMode(1), 1);
  EXPECT_EQ(Slot(0).colorMode, 1);
  EXPECT_EQ(Slot(0).enhance, 0);
  // A refused mode must leave the slot at the colour mode 1 set before.
  EXPECT_EQ(SetColorMode(4), 0);
  EXPECT_EQ(Slot(0).colorMode, 1);
  EXPECT_EQ(SetColorModeEx(2), 1);
  EXPECT_EQ(Slot(0).colorMode, 2);

  EXPECT_EQ(SetRotate(90), 1);
  // back() is the latest holder call, so it has to be read before another export adds to the
  // journal.
  EXPECT_EQ(Journal().calls.back(), "SetAngle 90");
  EXPECT_EQ(SetRotate(45), 0);
  EXPECT_EQ(mvcam::LastErrorCode(), 700);
  // The refused 45 has not replaced the 90 stored before it.
  EXPECT_EQ(Slot(0).angle, 90);

  EXPECT_EQ(SetManualCropRect(100, 50, 200, 200), 1);
  EXPECT_EQ(Slot(0).cutPageType, 2);
  // The holder gets corners instead of a size: 100 + 200 = 300 and 50 + 200 = 250.
  EXPECT_EQ(Journal().calls.back(), "SetCropRect 100 50 300 250 0");
  EXPECT_EQ(SetManualCropRect(0, 0, 0, 0), 1);
  EXPECT_EQ(Slot(0).cutPageType, 0);
  EXPECT_EQ(Journal().calls.back(), "SetCropRect 0 0 0 0 0");
  EXPECT_EQ(SetPicDeskew(1), 0);
}

TEST_F(ScriptedExports, SaveImageInEveryFormatAndThePdf) {
  Open();
  SetColorMode(0);
  // Every picture saved below must therefore measure 200 x 160, whatever its format.
  SetManualCropRect(100, 50, 200, 160);
  for (const char* name : {"crop.bmp", "crop.jpg", "crop.png", "crop.tif"})
    ASSERT_EQ(SaveImage(Path(name).c_str()), 1) << name;
  EXPECT_EQ(cv::imread(Path("crop.bmp")).size(), cv::Size(200, 160));
  EXPECT_EQ(cv::imread(Path("crop.jpg")).size(), cv::Size(200, 160));
  EXPECT_EQ(cv::imread(Path("crop.png")).size(), cv::Size(200, 160));
  std::vector<TiffPage> tiff = ReadTiff(Path("crop.tif"));
  ASSERT_EQ(tiff.size(), 1u);
  EXPECT_EQ(tiff[0].width, 200);
  EXPECT_EQ(SaveImageEx(Path("crop_ex.png").c_str()), 1);
  // The extension picks the format, and .txt is refused with code 600.
  EXPECT_EQ(SaveImage(Path("crop.txt").c_str()), 0);
  EXPECT_EQ(mvcam::LastErrorCode(), 600);

  // Reading the PDF back needs the Poppler tools; without them the case ends here with the image
  // formats checked.
  if (!HavePopplerTools()) return;
  // SaveToPDF takes the names as rows of 260 bytes; snprintf keeps each one terminated within its
  // row.
  char files[2][260] = {};
  std::snprintf(files[0], 260, "%s", Path("crop.jpg").c_str());
  std::snprintf(files[1], 260, "%s", Path("crop.tif").c_str());
  ASSERT_EQ(SaveToPDF(Path("two.pdf").c_str(), 2, files), 1);
  EXPECT_EQ(ReadPdf(Path("two.pdf")).size(), 2u);
  // Making the PDF must leave no entries behind in the session's page list.
  EXPECT_TRUE(mvcam::CurrentSession()->PageList().Entries().empty());
}

TEST_F(ScriptedExports, CloseThenWidthIsZero) {
  Open();
  EXPECT_EQ(CloseCamera(), 1);
  EXPECT_EQ(mvcam::CurrentDeviceIndex(), -1);
  EXPECT_EQ(GetWidth(), 0);
  std::vector<unsigned char> buffer(16);
  EXPECT_EQ(GetPreviewImage(buffer.data(), 0), 0);
  // The journal can still be read after the holder is released, so the release itself can be
  // checked.
  EXPECT_TRUE(Journal().released);
}

TEST_F(ScriptedExports, CaptureOfAStartedSlot) {
  Open();
  ASSERT_EQ(M_SetImageProperty(0, 5, 1), 1);
  ASSERT_EQ(M_CaptureImage(0, mvcam_test::Wide(Path("page.jpg")).c_str()), 1);
  cv::Mat page = cv::imread(Path("page.jpg"));
  // The straightened page should have the proportions of an A-series sheet, height to width about
  // 1.414, give or take 0.1.
  EXPECT_NEAR(static_cast<double>(page.rows) / page.cols, std::sqrt(2.0), 0.1);
  // Switched off so that the next capture shows the effect of cut page type 1 alone.
  ASSERT_EQ(M_SetImageProperty(0, 5, 0), 1);
  ASSERT_EQ(M_SetCutPageType(0, 1), 1);
  ASSERT_EQ(M_CaptureImage(0, mvcam_test::Wide(Path("cut.jpg")).c_str()), 1);
  cv::Size span = CornerSpan(photo_.corners);
  // The cut height may differ by a tenth from the span of the page corners known from the
  // generated photo.
  EXPECT_NEAR(cv::imread(Path("cut.jpg")).rows, span.height, span.height * 0.1);
  // Perspective needs colour.
  ASSERT_EQ(M_SetImageProperty(0, 5, 1), 1);
  ASSERT_EQ(M_SetColorMode(0, 2), 1);
  EXPECT_EQ(M_CaptureImage(0, mvcam_test::Wide(Path("bw.tif")).c_str()), 0);
  EXPECT_EQ(mvcam::LastErrorCode(), 806);
  // Device 3 takes slot 0's composed picture, without perspective.
  ASSERT_EQ(M_SetCutPageType(0, 0), 1);
  ASSERT_EQ(M_SetImageProperty(0, 5, 1), 1);
  ASSERT_EQ(M_SetColorMode(0, 0), 1);
  ASSERT_EQ(M_CaptureImage(3, mvcam_test::Wide(Path("combined.png")).c_str()), 1);
  cv::Mat combined = cv::imread(Path("combined.png"));
  // PNG is lossless, so the flat composed colour (blue 0, green 0, red 200) can be compared
  // exactly.
  EXPECT_EQ(combined.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 200));
  // Exactly one fetch: the captures of device 0 above did not ask for the composed picture.
  EXPECT_EQ(Journal().Count("GetComposedFrame"), 1);
}

TEST_F(ScriptedExports, DevicePropertiesOfAStartedSlot) {
  Open();
  EXPECT_EQ(M_SetDeviceProperty(0, 0, 0), 1);
  EXPECT_FALSE(Slot(0).preferMjpg);
  // Property 109 reaches the holder as video setting 109 - 100 = 9, and 206 below as camera
  // control 206 - 200 = 6.
  EXPECT_EQ(M_SetDeviceProperty(0, 109, 7), 1);
  EXPECT_EQ(Journal().calls.back(), "SetVideoProcAmp 9 7");
  EXPECT_EQ(M_SetDeviceProperty(0, 206, 3), 1);
  EXPECT_EQ(Journal().calls.back(), "SetCameraControl 6 3");
  EXPECT_EQ(M_SetDeviceProperty(0, 1, 0), 1);
  EXPECT_EQ(Journal().calls.back(), "EnableWheelZoom 0");
  // 110 is refused with its own code, 2500, although the slot is running.
  EXPECT_EQ(M_SetDeviceProperty(0, 110, 1), 0);
  EXPECT_EQ(mvcam::LastErrorCode(), 2500);
  // A listed camera that is not started gives -2, unlike the -1 that M_SetColorMode leaves for
  // device 7.
  EXPECT_EQ(M_SetDeviceProperty(1, 100, 1), 0);  // the portrait camera was never started
  EXPECT_EQ(mvcam::LastErrorCode(), -2);
}

}  // namespace
