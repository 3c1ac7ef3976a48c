// Camera types 1, 3 and 4 over the real builds of the standard camera
// interface (the camera library's, the capture build in camera3 and the
// device build in camera4), filming a virtual document camera whose
// picture is red at the top and blue at the bottom.
#include "camera_client.h"
#include "module_state.h"
#include "picture_dialog.h"

#include <ck_test/solid_picture.h>
#include <ck_test/virtual_cameras.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

using camera_test::ClientFolder;
using dated_log::Gbk;
using dated_log::LogSince;
using dated_log::LogText;

std::string CameraIni(const char* name) {
  std::string dir = ck_test::MakeTempDir("film");
  w32::Image picture = ck_test::SolidPicture(640, 480, RGB(0, 0, 255));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x) picture.SetPixel(x, y, RGB(255, 0, 0));
  std::wstring file = w32::Utf8ToWide(dir) + L"/red_over_blue.png";
  EXPECT_TRUE(SUCCEEDED(picture.Save(file.c_str())));
  return std::string("[camera]\nvid = 3C4D\npid = A1F4\nname = ") + name +
         "\nformats = YUY2 640x480, MJPG 640x480\npictures = " + dir + "/red_over_blue.png\n";
}

class RealCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    theApp.bShowpicFlag = 1;
  }
  void TearDown() override { dialog.reset(); }

  void MakeDialog() {
    dialog = std::make_unique<CMyVideo>();
    ASSERT_TRUE(dialog->Create(nullptr));
    ::MoveWindow(dialog->m_hWnd, 0, 0, 800, 600, TRUE);
    preview = ::GetDlgItem(dialog->m_hWnd, 207);
    ::MoveWindow(preview, 0, 0, 400, 400, TRUE);
  }
  // Opens `type` at resolution 7 (YUY2 640 x 480), waits for a painted
  // frame and checks it shows the filmed picture.
  void OpenAndSeeThePicture(int type) {
    GpyCamera& c = dialog->gpy;
    c.InitTPRFormats();
    ASSERT_EQ(c.OpenTPRCamera(type, 0, 7), 1);
    ASSERT_TRUE(w32::testing::PumpUntil([&] { return c.imageRect.right != 0; }, 15000));
    EXPECT_EQ(c.imageRect.right - c.imageRect.left, 400);
    EXPECT_EQ(c.imageRect.bottom - c.imageRect.top, 300);
    // Frames keep coming until the first one with the picture in it.
    bool seen = w32::testing::PumpUntil([&] {
      COLORREF top = w32::testing::WindowPixel(preview, 200, 80);
      COLORREF bottom = w32::testing::WindowPixel(preview, 200, 320);
      return GetRValue(top) > 180 && GetBValue(top) < 80 && GetBValue(bottom) > 180 &&
             GetRValue(bottom) < 80;
    }, 15000);
    EXPECT_TRUE(seen);
  }
  void TakeAPicture() {
    std::string path = ck_test::MakeTempDir("shots") + "/shot.jpg";
    EXPECT_EQ(dialog->gpy.TakeTPRPic(path.c_str()), 1);
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(dialog->gpy.CloseTPRCamera(), 1);
  }

  ClientFolder client;
  std::unique_ptr<CMyVideo> dialog;
  HWND preview = nullptr;
};

TEST_F(RealCameras, TypeOneFilmsThroughTheCameraLibraryInTheModuleFolder) {
  ck_test::VirtualCameraFile cameras(CameraIni("Document Camera"));
  client.Place("", ck_test::BinDir());
  MakeDialog();
  ASSERT_EQ(dialog->gpy.bLoadDllFlag, 1);
  size_t mark = LogText().size();
  EXPECT_EQ(dialog->gpy.CheckTPRCam(1), 0);
  EXPECT_NE(LogSince(mark).find("dev name is:[" + Gbk("文档设备") + "]"), std::string::npos);
  OpenAndSeeThePicture(1);
  TakeAPicture();
}

TEST_F(RealCameras, TypeThreeFilmsThroughTheCaptureBuildsDocumentScanner) {
  ck_test::VirtualCameraFile cameras(CameraIni("Document Scanner"));
  client.Place("camera3", ck_test::BinDir() + "/camera3");
  MakeDialog();
  ASSERT_EQ(dialog->gpy.bLoadDllFlag, 0);  // no build in the module folder itself
  dialog->gpy.bLoadDllFlag = 1;            // as a dialog whose first load worked
  EXPECT_EQ(dialog->gpy.CheckTPRCam(3), 0);
  EXPECT_EQ(dialog->gpy.nCamType, 3);
  OpenAndSeeThePicture(3);
  TakeAPicture();
}

TEST_F(RealCameras, ACameraLeftOpenIsClosedBeforeItsLibraryGoes) {
  ck_test::VirtualCameraFile cameras(CameraIni("Document Scanner"));
  client.Place("", ck_test::BinDir());
  client.Place("camera3", ck_test::BinDir() + "/camera3");
  MakeDialog();
  OpenAndSeeThePicture(1);
  // A check of another type swaps the library under the open camera.
  EXPECT_EQ(dialog->gpy.CheckTPRCam(3), 0);
  EXPECT_FALSE(dialog->gpy.Open());
  OpenAndSeeThePicture(3);
  dialog.reset();  // the page goes with the camera open
  MakeDialog();
  OpenAndSeeThePicture(1);
  TakeAPicture();
}

TEST_F(RealCameras, TypeThreeRefusesTheCameraLibrarysDevices) {
  ck_test::VirtualCameraFile cameras(CameraIni("Document Scanner"));
  client.Place("", ck_test::BinDir());
  client.Place("camera3", ck_test::BinDir());
  MakeDialog();
  size_t mark = LogText().size();
  EXPECT_EQ(dialog->gpy.CheckTPRCam(3), -1);
  EXPECT_EQ(dialog->gpy.OpenTPRCamera(3, 0, 7), -1);
  EXPECT_NE(LogSince(mark).find("not Q835"), std::string::npos);
  EXPECT_FALSE(dialog->gpy.Open());
}

TEST_F(RealCameras, TypeFourFilmsThroughTheDeviceBuild) {
  ck_test::VirtualCameraFile cameras(CameraIni("Document Camera"));
  client.Place("", ck_test::BinDir());
  client.Place("camera4", ck_test::BinDir() + "/camera4");
  MakeDialog();
  EXPECT_EQ(dialog->gpy.CheckTPRCam(4), 0);
  OpenAndSeeThePicture(4);
  TakeAPicture();
}

}  // namespace
}  // namespace velmora
