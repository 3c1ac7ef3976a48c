// The camera demo's dialog logic against the real camera library and a
// virtual camera, with a view that journals what the window is asked.
#include "camera_demo_controller.h"
#include "document_pages.h"
#include "recording_camera.h"

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using kavvc::CkavvcdemoDlg;
using kavvc::DemoPoint;
using kavvc::DemoRect;
using kavvc_test::Journal;
using kavvc_test::JournalLines;
using Lines = std::vector<std::string>;

constexpr char kCamera[] =
    "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nfps = 30\n"
    "formats = MJPG 1280x720\n";
// Two sizes: the library opens the smaller one when no format is named.
constexpr char kTwoSizes[] =
    "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nfps = 30\n"
    "formats = MJPG 1280x720, MJPG 640x480\n";

// Runs the dialog logic against a virtual camera and reads the result from a shared journal of
// camera and view calls. Each test calls Start itself, because the camera's description differs
// between tests. dlg_ is declared last and so destroyed first, while the view it refers to still
// exists.
class CameraDemoLogic : public ::testing::Test {
 protected:
  // The virtual camera must exist before OnInitDialog lists the devices. Clearing the journal
  // beforehand leaves just the opening's calls in it.
  void Start(const std::string& cameras = kCamera) {
    cameras_ = std::make_unique<ck_test::VirtualCameraFile>(cameras);
    Journal().clear();
    camera_ = kavvc_test::BindRecordingCamera();
    dlg_ = std::make_unique<CkavvcdemoDlg>(camera_, view_);
    dlg_->OnInitDialog();
  }
  void TearDown() override {
    if (dlg_) dlg_->OnCancel();
  }
  // Ticks until a frame was painted.
  void WaitForFrame() {
    // Frames arrive in their own time, so this polls for up to 500 rounds of 20 ms, about ten
    // seconds. It returns at once if paints is already nonzero; a test that wants a fresh frame
    // must reset the counter first.
    for (int i = 0; i < 500 && view_.paints == 0; ++i) {
      dlg_->OnTimer(dlg_->timerId());
      if (view_.paints == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(view_.paints, 0);
  }
  // The journal from this point on.
  void Mark() { Journal().clear(); }

  std::unique_ptr<ck_test::VirtualCameraFile> cameras_;
  kavvc::StandardCamera camera_;
  kavvc_test::RecordingView view_;
  std::unique_ptr<CkavvcdemoDlg> dlg_;
};

TEST_F(CameraDemoLogic, NoCameraShowsTheMessageAndStartsNoTimer) {
  Start("# no camera\n");
  EXPECT_EQ(Journal(), (Lines{"ListDevices -> 0", "message 没有找到高拍仪，请接入设备后，重新运行本程序。"}));
  EXPECT_EQ(dlg_->timerId(), 0);
  EXPECT_EQ(dlg_->device(), -1);
  // Even a tick with the id that a started timer would have paints nothing while no device is
  // open.
  dlg_->OnTimer(1);
  EXPECT_EQ(view_.paints, 0);
}

TEST_F(CameraDemoLogic, OpeningListsDevicesAndFormats) {
  Start("[camera]\nvid = 3C4D\npid = A1F4\nfps = 5\nformats = MJPG 2592x1944, MJPG 1600x1200\n");
  // The order matters: the camera is opened with a null format before its formats are read.
  // GetSupportedFormats is called twice, first with null to learn the count, then with a list of
  // that size to fill.
  EXPECT_EQ(Journal(), (Lines{"ListDevices -> 1", "GetDeviceName 0", "device 0 : 文档设备", "OpenCamera 0 null -> 1",
                              "select device 0", "GetSupportedFormats 0 null -> 2",
                              "GetSupportedFormats 0 list -> 2", "format MJPG @ 2592 x 1944",
                              "format MJPG @ 1600 x 1200", "SetPicDeskew 1 -> 0", "focus save", "timer 30"}));
  EXPECT_EQ(view_.saveText, L"保存 ( 0 / 1 )");
  EXPECT_EQ(dlg_->device(), 0);
  EXPECT_EQ(dlg_->format(), 0);
  EXPECT_EQ(dlg_->cropMode(), 1);
}

TEST_F(CameraDemoLogic, FrameIsLetterboxedIntoThePreview) {
  Start();
  WaitForFrame();
  // The width limits the scale: 511 * 720 / 1280 gives 287 rows, and (468 - 287) / 2 leaves 90
  // above. The paint text gives width and height, while imageRect holds right and bottom, so 90 +
  // 287 = 377 there.
  EXPECT_EQ(view_.lastPaint, "1280x720 at 0,90 511x287 halftone");
  EXPECT_EQ(dlg_->imageRect(), (DemoRect{0, 90, 511, 377}));
}

struct PlacementCase {
  int w, h, W, H;
  DemoRect rect;
  kavvc::StretchMode mode;
};

TEST(PlaceFrame, FitsAndCentres) {
  using kavvc::StretchMode;
  // Divisions truncate. For 720x1280 the height limits: 468 * 720 / 1280 = 263 columns, starting
  // at (511 - 263) / 2 = 124 and ending at 387. The 511x200 case is the boundary, where a scale of
  // exactly one still counts as halftone.
  const PlacementCase cases[] = {
      {1280, 720, 511, 468, {0, 90, 511, 377}, StretchMode::kHalftone},
      {640, 480, 511, 468, {0, 42, 511, 425}, StretchMode::kHalftone},
      {720, 1280, 511, 468, {124, 0, 387, 468}, StretchMode::kHalftone},    // taller than wide: pillarbox
      {320, 240, 511, 468, {0, 42, 511, 425}, StretchMode::kColorOnColor},  // enlarged both ways
      {511, 200, 511, 468, {0, 134, 511, 334}, StretchMode::kHalftone},     // same width: not enlarged
  };
  for (const PlacementCase& c : cases) {
    kavvc::FramePlacement p = kavvc::PlaceFrame(c.w, c.h, c.W, c.H);
    EXPECT_EQ(kavvc_test::RectText(p.rect), kavvc_test::RectText(c.rect)) << c.w << "x" << c.h;
    EXPECT_EQ(p.mode, c.mode) << c.w << "x" << c.h;
  }
}

TEST_F(CameraDemoLogic, FourRotationsComeBackToZero) {
  Start();
  Mark();
  // The rotation starts at 0 and grows by 90 a step, with 270 wrapping to 0. The button text and
  // the angle sent to the camera must agree at every step.
  const char* texts[] = {"旋转图像(90°)", "旋转图像(180°)", "旋转图像(270°)", "旋转图像(0°)"};
  for (const char* text : texts) {
    dlg_->OnRotate();
    EXPECT_EQ(kavvc_test::Utf8(view_.rotateText), text);
  }
  EXPECT_EQ(JournalLines("SetRotate"),
            (Lines{"SetRotate 90 -> 1", "SetRotate 180 -> 1", "SetRotate 270 -> 1", "SetRotate 0 -> 1"}));
  EXPECT_EQ(JournalLines("repaint").size(), 4u);
}

TEST_F(CameraDemoLogic, ManualCropMapsTheDragToFramePixels) {
  Start();
  // The drag is judged against the painted picture's rectangle, so a frame must have been painted
  // first. Here the picture covers x 0 to 511 and y 90 to 377.
  WaitForFrame();
  dlg_->OnCropMode(2);
  Mark();
  // From above the picture (the band at y < 90): nothing is captured.
  dlg_->OnLButtonDown({100, 50});
  dlg_->OnMouseMove({200, 200});
  dlg_->OnLButtonUp({300, 250});
  EXPECT_FALSE(dlg_->capturing());
  EXPECT_EQ(dlg_->cropRect(), DemoRect());
  EXPECT_TRUE(JournalLines("SetManualCropRect").empty());

  // Inside, dragged up and to the left: the rectangle is ordered.
  dlg_->OnLButtonDown({300, 250});
  EXPECT_TRUE(dlg_->capturing());
  dlg_->OnMouseMove({200, 200});
  EXPECT_EQ(dlg_->cropRect(), (DemoRect{200, 200, 300, 250}));
  dlg_->OnMouseMove({200, 20});  // outside: keeps the last rectangle
  EXPECT_EQ(dlg_->cropRect(), (DemoRect{200, 200, 300, 250}));
  // The release point itself completes the rectangle, with no move to it beforehand. The band
  // above the picture is taken off before scaling, so y is 150 - 90 = 60. The last two numbers
  // sent are a width and a height, not a right and bottom edge.
  dlg_->OnLButtonUp({100, 150});
  EXPECT_FALSE(dlg_->capturing());
  EXPECT_EQ(dlg_->cropRect(), (DemoRect{100, 150, 300, 250}));
  // x = 100 * 1280 / 511, y = 60 * 720 / 287, 200 * 1280 / 511, 100 * 720 / 287, truncated.
  EXPECT_EQ(JournalLines("SetManualCropRect"), (Lines{"SetManualCropRect 250 150 500 250 -> 1"}));

  // Choosing manual crop again sends the rectangle kept.
  dlg_->OnCropMode(1);
  // Mode 1 turns deskew on but leaves the rectangle alone. Mode 2 turns deskew off and sends the
  // rectangle again, which makes the second SetManualCropRect since the mark.
  dlg_->OnCropMode(2);
  EXPECT_EQ(JournalLines("SetPicDeskew"), (Lines{"SetPicDeskew 1 -> 0", "SetPicDeskew 0 -> 0"}));
  EXPECT_EQ(JournalLines("SetManualCropRect").size(), 2u);

  // A release outside the picture sends nothing but ends the drag.
  Mark();
  dlg_->OnLButtonDown({10, 100});
  // The picture ends at y = 377, so 460 lies in the band below it.
  dlg_->OnLButtonUp({10, 460});
  EXPECT_FALSE(dlg_->capturing());
  EXPECT_TRUE(JournalLines("SetManualCropRect").empty());
  // A rotation forgets the rectangle.
  dlg_->OnRotate();
  EXPECT_EQ(dlg_->cropRect(), DemoRect());
}

TEST_F(CameraDemoLogic, MouseDoesNothingOutsideManualMode) {
  Start();
  WaitForFrame();
  // Both points lie inside the picture, so only the crop mode, 1 from the start, can be what
  // blocks the drag.
  dlg_->OnLButtonDown({100, 150});
  dlg_->OnLButtonUp({300, 250});
  EXPECT_FALSE(dlg_->capturing());
  EXPECT_EQ(dlg_->cropRect(), DemoRect());
}

// Gives each test its own current folder, since sample.pdf is written there rather than on drive
// D.
class CameraDemoSaving : public CameraDemoLogic {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home_ = here;
    work_ = ck_test::MakeTempDir("work");
    ASSERT_EQ(chdir(work_.c_str()), 0);
  }
  void TearDown() override {
    // The dialog is cancelled and the camera closed before the working folder changes back.
    CameraDemoLogic::TearDown();
    (void)!chdir(home_.c_str());
  }
  static std::string DriveD(const std::string& name) { return w32::ToHostPath("D:\\" + name); }
  std::string home_, work_;
};

TEST_F(CameraDemoSaving, BeforeAnyTypeIsChosenImagesAreBmp) {
  Start();
  WaitForFrame();
  Mark();
  dlg_->OnSave(false);
  // The path is announced before the image is written, and the file is opened only after SaveImage
  // has returned success.
  EXPECT_EQ(Journal(), (Lines{"message D:\\sample0.bmp | 图片保存路径：", "SaveImage D:\\sample0.bmp -> 1",
                              "open D:\\sample0.bmp"}));
  QImage saved(QString::fromStdString(DriveD("sample0.bmp")));
  EXPECT_EQ(saved.size(), QSize(1280, 720));
}

TEST_F(CameraDemoSaving, JpgThreeTimesWritesSampleZeroEachTime) {
  Start();
  WaitForFrame();
  dlg_->OnSaveType(1);
  Mark();
  // A set holds one image here, so each save completes it and the index returns to 0. The same
  // file name is therefore used every time.
  for (int i = 0; i < 3; ++i) {
    dlg_->OnSave(false);
    EXPECT_EQ(view_.saveText, L"保存 ( 0 / 1 )");
  }
  EXPECT_EQ(JournalLines("SaveImage"), Lines(3, "SaveImage D:\\sample0.jpg -> 1"));
  EXPECT_EQ(JournalLines("open"), Lines(3, "open D:\\sample0.jpg"));
  EXPECT_TRUE(JournalLines("SaveToPDF").empty());
  EXPECT_FALSE(QImage(QString::fromStdString(DriveD("sample0.jpg"))).isNull());
}

TEST_F(CameraDemoSaving, PdfBoxWritesSamplePdfAfterEverySave) {
  Start();
  WaitForFrame();
  dlg_->OnSaveType(2);
  Mark();
  for (int i = 0; i < 3; ++i) {
    dlg_->OnSave(true);
    // The PDF is written anew by each save: three saves still leave one page, not three.
    EXPECT_EQ(demos_test::PdfPageCount(work_ + "/sample.pdf"), 1);
  }
  // The current folder's sample.pdf, named in full.
  std::string pdf = w32::ToWindowsPathUtf8(work_) + "\\sample.pdf";
  EXPECT_EQ(JournalLines("SaveToPDF"), Lines(3, "SaveToPDF " + pdf + " 1 D:\\sample0.png -> 1"));
  EXPECT_FALSE(QImage(QString::fromStdString(DriveD("sample0.png"))).isNull());
}

TEST_F(CameraDemoSaving, AFailedSaveIsReportedAndNothingIsOpened) {
  Start();
  WaitForFrame();
  dlg_->OnSaveType(1);
  // D:\sample0.jpg cannot be written: a folder of that name is in the way.
  std::string blocked = DriveD("sample0.jpg");
  // A folder with the file's name makes SaveImage return 0 through the real library. The journal
  // must then end with the failure message, with no open after it.
  ASSERT_EQ(system(("mkdir -p '" + blocked + "'").c_str()), 0);
  Mark();
  dlg_->OnSave(false);
  EXPECT_EQ(Journal(), (Lines{"message D:\\sample0.jpg | 图片保存路径：", "SaveImage D:\\sample0.jpg -> 0",
                              "message 图片保存失败：D:\\sample0.jpg"}));
  EXPECT_EQ(view_.saveText, L"保存 ( 0 / 1 )");
}

TEST_F(CameraDemoSaving, MergeCountTwoSavesASetThenOpensMergeJpg) {
  Start();
  WaitForFrame();
  dlg_->OnSaveType(1);
  // Merge mode 1 means two images per set; the images are numbered from 0 within the set.
  dlg_->OnMergeMode(1);
  EXPECT_EQ(view_.saveText, L"保存 ( 0 / 2 )");
  Mark();
  // The PDF box is ticked for both saves, but the PDF waits until the set is full and then takes
  // both saved paths in order. Each image is still opened as soon as it is saved.
  dlg_->OnSave(true);
  EXPECT_EQ(view_.saveText, L"保存 ( 1 / 2 )");
  EXPECT_TRUE(JournalLines("SaveToPDF").empty());
  dlg_->OnSave(true);
  EXPECT_EQ(view_.saveText, L"保存 ( 0 / 2 )");
  EXPECT_EQ(JournalLines("SaveImage"), (Lines{"SaveImage D:\\sample0.jpg -> 1", "SaveImage D:\\sample1.jpg -> 1"}));
  EXPECT_EQ(JournalLines("open"), (Lines{"open D:\\sample0.jpg", "open D:\\sample1.jpg", "open merge.jpg"}));
  std::string pdf = w32::ToWindowsPathUtf8(work_) + "\\sample.pdf";
  EXPECT_EQ(JournalLines("SaveToPDF"), (Lines{"SaveToPDF " + pdf + " 2 D:\\sample0.jpg D:\\sample1.jpg -> 1"}));
  EXPECT_EQ(demos_test::PdfPageCount(work_ + "/sample.pdf"), 2);
}

TEST_F(CameraDemoLogic, DeviceChangeReopensAndRefillsTheFormats) {
  Start(kTwoSizes);
  // Settings other than the defaults are chosen first, to show what outlives a device change: the
  // colour mode is sent again to the reopened camera, and the rotate button keeps its angle.
  dlg_->OnColorMode(2);
  dlg_->OnRotate();
  Mark();
  dlg_->OnDeviceChanged(0);
  // The old camera is closed before the next one opens, even when the same index is picked again.
  // The list is cleared between the counting call and the filling call.
  EXPECT_EQ(Journal(), (Lines{"CloseCamera -> 1", "OpenCamera 0 null -> 1", "GetSupportedFormats 0 null -> 2",
                              "clear formats", "GetSupportedFormats 0 list -> 2", "format MJPG @ 1280 x 720",
                              "format MJPG @ 640 x 480", "repaint", "rotate text 旋转图像(90°)", "SetPicDeskew 1 -> 0",
                              "SetColorMode 2 -> 1"}));
  EXPECT_EQ(dlg_->device(), 0);
  EXPECT_EQ(dlg_->formats().size(), 2u);
}

TEST_F(CameraDemoLogic, DeviceThatDoesNotOpenLeavesNoDevice) {
  Start();
  Mark();
  // Index 3 does not exist, as the file describes one camera. The old camera is already closed by
  // then, so there is nothing to fall back to and both device and format become -1.
  dlg_->OnDeviceChanged(3);
  EXPECT_EQ(Journal(), (Lines{"CloseCamera -> 1", "OpenCamera 3 null -> 0", "message 打开摄像头失败。", "clear formats"}));
  EXPECT_EQ(dlg_->device(), -1);
  EXPECT_EQ(dlg_->format(), -1);
  EXPECT_TRUE(dlg_->formats().empty());
  // The timer keeps running without painting.
  dlg_->OnTimer(dlg_->timerId());
  EXPECT_EQ(view_.paints, 0);
}

TEST_F(CameraDemoLogic, FormatChangeReopensAtThatSize) {
  Start(kTwoSizes);
  WaitForFrame();
  // Opening without a format gave the smaller size, the second in the list, so picking entry 0
  // below is a real change of size.
  EXPECT_EQ(view_.lastPaint, "640x480 at 0,42 511x383 halftone");
  Mark();
  dlg_->OnFormatChanged(0);
  EXPECT_EQ(Journal(), (Lines{"CloseCamera -> 1", "OpenCamera 0 MJPG 1280x720 -> 1", "SetPicDeskew 1 -> 0",
                              "SetColorMode 0 -> 1", "repaint"}));
  EXPECT_EQ(dlg_->format(), 0);
  // Without this reset WaitForFrame would return at once, and lastPaint could still describe the
  // old size.
  view_.paints = 0;
  WaitForFrame();
  EXPECT_EQ(view_.lastPaint, "1280x720 at 0,90 511x287 halftone");
}

TEST_F(CameraDemoLogic, FormatThatDoesNotOpenLeavesNoDevice) {
  Start();
  // The camera refuses the next opens.
  cameras_->Write(std::string(kCamera) + "fault.open_failures = 5\n");
  Mark();
  dlg_->OnFormatChanged(0);
  ASSERT_EQ(JournalLines("OpenCamera"), (Lines{"OpenCamera 0 MJPG 1280x720 -> 0"}));
  EXPECT_EQ(Journal().back(), "message 打开摄像头失败，请检查是否有程序占用了。");
  EXPECT_EQ(dlg_->device(), -1);
  EXPECT_EQ(dlg_->format(), -1);
}

TEST_F(CameraDemoLogic, CancelStopsTheTimerAndClosesTheCamera) {
  Start();
  Mark();
  dlg_->OnCancel();
  // The dialog is ended first, then the timer is stopped, and the camera is closed last.
  EXPECT_EQ(Journal(), (Lines{"end dialog", "kill timer 1", "CloseCamera -> 1"}));
  // Dropping the dialog here keeps TearDown from cancelling it a second time.
  dlg_.reset();
}

}  // namespace
