// The camera demo's Qt dialog run offscreen over the real camera library
// and a virtual camera: what the preview area shows, and the manual crop
// frame a drag draws.
#include "camera_demo_window.h"
#include "recording_camera.h"

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

using kavvc::CameraDemoWindow;

// The picture the camera films: one colour all over.
const QColor kFilmed(40, 170, 70);

// QApplication keeps references to argc and argv, so both are static and outlive it. The object is
// made on the first call and never deleted, so the tests share one instance.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kav_vc_demo_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The tolerance applies to each channel by itself: with 12, a filmed red of 40 passes from 28 to
// 52. The picture goes through a YUY2 format and scaling, so exact equality can't be expected.
bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class CameraDemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::string dir = ck_test::MakeTempDir("filmed");
    // 640 x 360 has the same 16:9 shape as the camera's 1280 x 720 format.
    QImage filmed(640, 360, QImage::Format_RGB32);
    filmed.fill(kFilmed);
    ASSERT_TRUE(filmed.save(QString::fromStdString(dir + "/filmed.png")));
    cameras_ = std::make_unique<ck_test::VirtualCameraFile>(
        "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 1280x720\npictures = " + dir + "/filmed.png\n");
    // The prompt journal outlives a single test, so prompts of an earlier one would spoil the
    // counts.
    w32::testing::ClearPromptJournal();
  }
  // Kept apart from SetUp so that a test can change the virtual cameras before the dialog looks
  // for devices.
  void Open() {
    camera_ = kavvc_test::BindRecordingCamera();
    window_ = std::make_unique<CameraDemoWindow>(camera_);
    window_->InitDialog();
    window_->show();
  }
  void TearDown() override {
    // The window is null if a test or SetUp stopped before Open got that far.
    if (window_) window_->reject();
  }
  // Runs the event loop until `done` holds (at most 10 s).
  static bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more after the loop, so a condition met during the last pass still counts when
    // the time has run out.
    return done();
  }
  void RunFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    // The limit in RunUntil applies here too: a wait longer than 10 s is cut short.
    RunUntil([&] { return clock.elapsed() >= ms; });
  }
  void Mouse(QEvent::Type type, QPoint at) {
    // Qt reports the buttons still held after the event, so a release of the left button carries
    // none, while a press or a move carries it.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), window_->preview()->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and its effect is
    // visible to the next line.
    QApplication::sendEvent(window_->preview(), &event);
  }
  QImage Grab() { return window_->preview()->grab().toImage(); }
  QColor Background() const { return window_->preview()->palette().window().color(); }

  // Members are destroyed in reverse order, so the window goes first and the virtual camera file
  // last.
  std::unique_ptr<ck_test::VirtualCameraFile> cameras_;
  kavvc::StandardCamera camera_;
  std::unique_ptr<CameraDemoWindow> window_;
};

TEST_F(CameraDemoWindowTest, PreviewShowsThePictureBetweenTwoBands) {
  Open();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("VC SDK Demo"));
  EXPECT_EQ(window_->preview()->size(), QSize(511, 468));
  EXPECT_EQ(window_->deviceList()->currentText(), QString::fromUtf8("0 : 文档设备"));
  EXPECT_EQ(window_->formatList()->count(), 1);
  // The single format is listed but not selected; -1 is also the button group's answer when no
  // colour mode is checked.
  EXPECT_EQ(window_->formatList()->currentIndex(), -1);
  EXPECT_EQ(window_->colorModes()->checkedId(), -1);
  EXPECT_TRUE(window_->saveButton()->isDefault());
  EXPECT_EQ(window_->saveButton()->text(), QString::fromUtf8("保存 ( 0 / 1 )"));
  // The rectangle's bottom stays 0 until a picture has been laid out, so this waits for the camera
  // to deliver instead of sleeping for a fixed time.
  ASSERT_TRUE(RunUntil([&] { return window_->logic().imageRect().bottom != 0; }));
  RunFor(200);
  QImage shot = Grab();
  ASSERT_EQ(shot.size(), QSize(511, 468));
  // 1280 x 720 in 511 x 468: rows 90 to 376 hold the picture.
  for (int x : {5, 255, 505}) {
    // The width limits the scale: 511 * 720 / 1280 gives 287 rows, and (468 - 287) / 2 leaves 90
    // above them. The picture is sampled from row 92 to 375, a little inside its edges, where
    // scaling could blend colours.
    EXPECT_EQ(shot.pixelColor(x, 40), Background()) << x;
    EXPECT_EQ(shot.pixelColor(x, 89), Background()) << x;
    EXPECT_TRUE(Near(shot.pixelColor(x, 92), kFilmed, 12)) << x << " " << shot.pixelColor(x, 92).name().toStdString();
    EXPECT_TRUE(Near(shot.pixelColor(x, 233), kFilmed, 12)) << x;
    EXPECT_TRUE(Near(shot.pixelColor(x, 375), kFilmed, 12)) << x;
    EXPECT_EQ(shot.pixelColor(x, 378), Background()) << x;
    EXPECT_EQ(shot.pixelColor(x, 460), Background()) << x;
  }
}

TEST_F(CameraDemoWindowTest, DragInManualModeDrawsTheRedFrame) {
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->logic().imageRect().bottom != 0; }));
  window_->cropModes()->button(2)->click();
  EXPECT_EQ(window_->logic().cropMode(), 2);
  Mouse(QEvent::MouseButtonPress, {100, 150});
  Mouse(QEvent::MouseMove, {200, 200});
  Mouse(QEvent::MouseMove, {300, 250});
  Mouse(QEvent::MouseButtonRelease, {300, 250});
  // The press gives the left and top, the release the right and bottom; the moves between leave no
  // trace in the result.
  EXPECT_EQ(window_->logic().cropRect(), (kavvc::DemoRect{100, 150, 300, 250}));
  RunFor(200);
  QImage shot = Grab();
  const QColor red(255, 0, 0);
  // The frame is drawn two pixels thick inside the rectangle: rows 150 and 151 are red and row 153
  // is picture again. Right and bottom are exclusive, so their edges are looked for at 299 and
  // 249.
  EXPECT_EQ(shot.pixelColor(200, 150), red);  // top edge
  EXPECT_EQ(shot.pixelColor(200, 151), red);
  EXPECT_EQ(shot.pixelColor(100, 200), red);  // left edge
  EXPECT_EQ(shot.pixelColor(299, 200), red);  // right edge
  EXPECT_EQ(shot.pixelColor(200, 249), red);  // bottom edge
  EXPECT_TRUE(Near(shot.pixelColor(200, 200), kFilmed, 12));  // inside stays the picture
  EXPECT_TRUE(Near(shot.pixelColor(200, 153), kFilmed, 12));
}

TEST_F(CameraDemoWindowTest, WithoutACameraTheWindowStillOpens) {
  // Has to come before Open, since the device search runs while the dialog is set up.
  cameras_->Write("# no camera\n");
  Open();
  auto prompts = w32::testing::PromptJournal();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].request.text, L"没有找到高拍仪，请接入设备后，重新运行本程序。");
  EXPECT_TRUE(window_->isVisible());
  // Gives a preview that was wrongly started the time to paint; the middle of the area must still
  // be background.
  RunFor(100);
  QImage shot = Grab();
  EXPECT_EQ(shot.pixelColor(255, 234), Background());
}

TEST_F(CameraDemoWindowTest, SaveButtonShowsThePathAndSavesBmp) {
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->logic().imageRect().bottom != 0; }));
  // Drops what opening the dialog may have recorded, so the one prompt counted below comes from
  // the save.
  w32::testing::ClearPromptJournal();
  window_->saveButton()->click();
  auto prompts = w32::testing::PromptJournal();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].request.text, L"D:\\sample0.bmp");
  EXPECT_EQ(prompts[0].request.caption, L"图片保存路径：");
  window_->rotateButton()->click();
  EXPECT_EQ(window_->rotateButton()->text(), QString::fromUtf8("旋转图像(90°)"));
}

TEST(CameraDemoProgram, WithoutTheLibraryItEndsBeforeAnyDialog) {
  // The program alone in a folder: no camera library beside it, none in
  // W32_DLL_PATH. It reports and ends instead of waiting in a dialog.
  std::string dir = ck_test::MakeTempDir("alone");
  std::string program = dir + "/kav-vc-demo";
  ASSERT_EQ(std::system(("cp '" + ck_test::BinDir() + "/kav-vc-demo' '" + program + "'").c_str()), 0);
  // Binding in earlier tests sets W32_DLL_PATH for this process and a child would inherit it, so
  // env -u removes it. A program that hangs is ended by timeout after 30 s with a nonzero status,
  // which fails the check.
  std::string command = "cd '" + dir + "' && env -u W32_DLL_PATH LD_LIBRARY_PATH='" + ck_test::BinDir() +
                        "' QT_QPA_PLATFORM=offscreen timeout 30 '" + program + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
