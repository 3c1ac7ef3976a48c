// The control's camera methods as a page calls them: the control loaded from
// a client folder, the camera library and the eloam SDK's stand-in beside
// it, both filming the virtual cameras a test describes.
#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/controls.h>
#include <w32/env.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/testing/ui.h>
#include <w32/text.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <ck_test/client_folder.h>
#include <ck_test/com.h>
#include <ck_test/solid_picture.h>
#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>

#include "camera_library.h"
#include "dpi_pictures.h"
#include "script_array_fake.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

W32_DEFINE_GUID(CLSID_VelmoraScanner, 0xD3F4ADDE, 0x8E95, 0x42C3, 0x88, 0x6E, 0x84, 0x5F, 0x65,
                0xFC, 0x64, 0x50);

// A document camera with five sizes or more in its list, and a portrait
// camera.
const char kTwoCameras[] = R"(
[camera]
vid = 3C4D
pid = A640
formats = YUY2 640x480, MJPG 640x480, MJPG 1024x768, MJPG 1280x960, MJPG 1600x1200, MJPG 2592x1944
[camera]
vid = 1E4E
pid = 01F4
formats = YUY2 640x480, YUY2 1280x720
)";
const char kDocumentCameraOnly[] = R"(
[camera]
vid = 3C4D
pid = A640
formats = YUY2 640x480
)";

VARIANT Long(LONG v) { return ck_test::LongArg(v); }
VARIANT Text(const std::wstring& t) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(t.c_str());
  return x;
}

// How often `what` occurs in `text`.
size_t Count(const std::wstring& text, const std::wstring& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lines appear in this order (others may lie between them).
::testing::AssertionResult InOrder(const std::wstring& text, const std::vector<std::wstring>& lines) {
  size_t at = 0;
  for (const auto& line : lines) {
    size_t found = text.find(line, at);
    if (found == std::wstring::npos)
      return ::testing::AssertionFailure() << "missing in order: " << w32::WideToUtf8(line);
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

// The files directly in a control folder.
std::vector<fs::path> FilesIn(const char* windowsFolder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(w32::ToHostPath(std::string(windowsFolder)), ec))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

class CameraMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = ck_test::MakeTempDir("tmp");
    setenv("TMP", tmp_.c_str(), 1);
    SetEnvironmentVariableW(L"TEMP", w32::Utf8ToWide(tmp_).c_str());
    unsetenv("PQN_WMP_SCRIPT");
    ck_test::LayOutClientFolder("C:\\client", {"libVelmoraScanner.so", "libw32.so"});
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    module_ = LoadLibraryW(L"C:\\client\\VelmoraScanner.dll");
    ASSERT_NE(module_, nullptr) << w32::LastLoaderMessage();
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
    ctrl_ = ck_test::Create<IDispatch>(CLSID_VelmoraScanner);
    ASSERT_TRUE(ctrl_);
    // The control's own instance of the camera library, to ask what it did.
    ASSERT_TRUE(camlib_.ok()) << camlib_.error();
    getResolution_ = camlib_.Get<int (*)(int, int, int*, int*)>("M_GetResolution");
    setImageProperty_ = camlib_.Get<int (*)(int, int, int)>("M_SetImageProperty");
    ASSERT_TRUE(getResolution_ && setImageProperty_);
    w32::testing::ClearPromptJournal();
    w32::testing::ClearPromptScript();
    // What earlier tests of the run wrote is not this test's.
    logMark_ = DatedLogBytes().size();
    for (const char* folder : {"C:\\pics", "C:\\bw", "C:\\four", "C:\\eloam", "C:\\one"})
      fs::remove_all(w32::ToHostPath(std::string(folder)));
  }
  void TearDown() override {
    ctrl_ = nullptr;
    // A session an open left behind (a refused open keeps it) would keep
    // the cameras it found for the next test.
    if (auto release = camlib_.Get<void (*)()>("M_ReleaseDevice")) release();
    CoUninitialize();
  }

  void Cameras(const std::string& text) { cameras_ = std::make_unique<ck_test::VirtualCameraFile>(text); }

  // The method's long answer.
  LONG Do(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(ck_test::CallByName(ctrl_.Get(), name, args, &result), S_OK) << w32::WideToUtf8(name);
    for (auto& a : args) VariantClear(&a);
    EXPECT_EQ(result.vt, VT_I4) << w32::WideToUtf8(name);
    return result.lVal;
  }
  LONG Open(LONG type, LONG number, LONG resolution) {
    return Do(L"VM_OpenCamera", {Long(type), Long(number), Long(resolution)});
  }
  LONG Take(const std::wstring& name) { return Do(L"VM_TakePic", {Text(name)}); }

  static std::string DatedLogBytes() {
    std::string bytes;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(w32::ToHostPath(std::string("C:\\datelog")), ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
  }
  // The control's dated log since the test began, decoded.
  std::wstring DatedLog() const {
    std::string bytes = DatedLogBytes();
    return w32::MultiByteToWide(logMark_ < bytes.size() ? bytes.substr(logMark_) : std::string(), 936);
  }
  // The camera library's log; complete once its session is released.
  std::wstring LibraryLog() const { return mvcam_test::LibraryLogText(tmp_); }

  // The page's thread handles its messages until the camera library's
  // preview of `slot` has a frame to capture, as a page's loop does.
  bool FramesArrive(int slot) {
    auto capture = camlib_.Get<int (*)(int, const wchar_t*)>("M_CaptureImage");
    std::wstring probe = w32::Utf8ToWide(tmp_ + "/probe.bmp");
    return w32::testing::PumpUntil([&] { return capture(slot, probe.c_str()) == 1; }, 5000);
  }

  // The child dialog (hidden until the control is placed on a page).
  static HWND Dialog() { return FindWindowW(L"#32770", nullptr); }
  static int ThumbnailCount() {
    return static_cast<int>(SendMessageW(GetDlgItem(Dialog(), 208), LVM_GETITEMCOUNT, 0, 0));
  }

  std::string tmp_;
  size_t logMark_ = 0;
  HMODULE module_ = nullptr;
  w32::ComPtr<IDispatch> ctrl_;
  std::unique_ptr<ck_test::VirtualCameraFile> cameras_;
  ck_test::Library camlib_{ck_test::BinDir() + "/libMVCameraInterface.so"};
  int (*getResolution_)(int, int, int*, int*) = nullptr;
  int (*setImageProperty_)(int, int, int) = nullptr;
};

TEST_F(CameraMethods, CameraTypesOutsideTheFamiliesAreRefusedButStored) {
  Cameras(kTwoCameras);
  EXPECT_EQ(Open(-1, 0, 0), -1);
  EXPECT_EQ(Open(5, 0, 0), -1);
  // The stored family is the refused one: nothing to close, nothing to take.
  EXPECT_EQ(Do(L"VM_CloseCamera"), -1);
  EXPECT_EQ(Take(L"C:\\pics\\a.jpg"), -6);
  EXPECT_TRUE(FilesIn("C:\\pics").empty());
  EXPECT_EQ(Do(L"VM_SetRotate", {Long(1)}), 0);
  EXPECT_EQ(Do(L"VM_SetPicDeskew", {Long(1)}), 0);
  EXPECT_EQ(Do(L"VM_SetThreshold", {Long(1)}), 0);
  EXPECT_EQ(Do(L"VM_ChangeCamera"), 0);
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"m_cameraType is -1", L"m_cameraType is 5", L"m_cameraType is 5"})) << log;
  EXPECT_EQ(Count(log, L"leave VM_OpenCamera"), 0u);
}

TEST_F(CameraMethods, CameraLibraryNeedsTwoCameras) {
  Cameras(kDocumentCameraOnly);
  EXPECT_EQ(Open(2, 0, 0), -5);
  Cameras("");
  EXPECT_EQ(Open(2, 0, 0), -5);
  EXPECT_EQ(Count(DatedLog(), L"ERROR_KR_OPENCAM"), 2u);
}

TEST_F(CameraMethods, ACameraLibraryCameraThatDoesNotStartIsRefused) {
  Cameras(kTwoCameras);
  EXPECT_EQ(Open(2, 2, 0), -6);  // there is no third camera
  EXPECT_EQ(Take(L"C:\\pics\\a.jpg"), -5);
  EXPECT_TRUE(FilesIn("C:\\pics").empty());
  // The session stayed; the next open makes it again and starts.
  EXPECT_EQ(Open(2, 0, 0), 0);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"M_GetResolution failed", L"M_StartDevice failed", L"ERROR_VM_Start",
                            L"TakeKRPic error", L"leave VM_OpenCamera"}));
}

TEST_F(CameraMethods, CameraLibraryOpensEachCameraAtItsOwnListEntry) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 0, 7), 0);
  int w = 0, h = 0, ew = 0, eh = 0;
  // The document camera takes entry 4 of its list, whatever the page asked.
  ASSERT_EQ(getResolution_(0, 4, &ew, &eh), 1);
  ASSERT_EQ(getResolution_(0, -1, &w, &h), 1);
  EXPECT_EQ(w, ew);
  EXPECT_EQ(h, eh);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  // The stored family stays: a second close finds no camera to stop.
  EXPECT_EQ(Do(L"VM_CloseCamera"), -2);

  // The portrait camera takes entry 0 of its list; the 9 chooses nothing.
  ASSERT_EQ(Open(2, 1, 9), 0);
  ASSERT_EQ(getResolution_(1, 0, &ew, &eh), 1);
  ASSERT_EQ(getResolution_(1, -1, &w, &h), 1);
  EXPECT_EQ(w, ew);
  EXPECT_EQ(h, eh);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);

  std::wstring lib = LibraryLog();
  EXPECT_TRUE(InOrder(lib, {L"M_StartDevice：准备启动设备 0", L"M_StopDevice：准备停止设备 0",
                            L"M_StartDevice：准备启动设备 1", L"M_StopDevice：准备停止设备 1"}))
      << w32::WideToUtf8(lib);
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"enter KR_Open", L"iDeviceCount:2", L"cameraNum is 0, resolutionNum is 7",
                            L"enter VM_Start, cameraNum is:0", L"leave VM_OpenCamera", L"nKRCamNo:0",
                            L"leave VM_CloseCamera", L"ERROR_KR_CLOSECAM"}));
}

TEST_F(CameraMethods, AControlThatGoesAwayClosesTheCameraItLeftOpen) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 0, 0), 0);
  auto count = camlib_.Get<int (*)()>("M_GetDeviceCount");
  ASSERT_TRUE(count);
  EXPECT_EQ(count(), 2);
  ctrl_ = nullptr;
  EXPECT_EQ(count(), 0);  // the session went with the control
  std::wstring lib = LibraryLog();
  EXPECT_TRUE(InOrder(lib, {L"M_StartDevice：准备启动设备 0", L"M_StopDevice：准备停止设备 0"}));
}

TEST_F(CameraMethods, CameraLibraryTurnsCutsColoursAndSwitches) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 0, 0), 0);
  for (LONG type : {1, 5, 2, 2}) EXPECT_EQ(Do(L"VM_SetRotate", {Long(type)}), 0);
  for (LONG type : {7, 1, 4, 2}) EXPECT_EQ(Do(L"VM_SetPicDeskew", {Long(type)}), 0);
  for (LONG type : {1, 0, 3}) EXPECT_EQ(Do(L"VM_SetThreshold", {Long(type)}), 0);
  EXPECT_EQ(Do(L"VM_ChangeCamera"), 0);
  EXPECT_EQ(Do(L"VM_SetRotate", {Long(2)}), 0);  // the angle survives the switch
  EXPECT_EQ(Do(L"VM_ChangeCamera"), 0);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  // Without a session the library refuses: the cut and the switch report it,
  // the turn and the colour do not.
  EXPECT_EQ(Do(L"VM_SetPicDeskew", {Long(1)}), -2);
  EXPECT_EQ(Do(L"VM_ChangeCamera"), -2);
  EXPECT_EQ(Do(L"VM_SetRotate", {Long(1)}), 0);
  EXPECT_EQ(Do(L"VM_SetThreshold", {Long(1)}), 0);

  std::wstring lib = LibraryLog();
  EXPECT_TRUE(InOrder(lib, {
                               L"M_SetVideoAngle：准备对设备 0 旋转 270 角度",
                               L"M_SetVideoAngle：准备对设备 0 旋转 0 角度",  // 5 resets, keeps 270
                               L"M_SetVideoAngle：准备对设备 0 旋转 0 角度",  // right from 270
                               L"M_SetVideoAngle：准备对设备 0 旋转 90 角度",
                               L"M_SetCutPageType：准备对设备 0 设置切边方式 0",  // 7
                               L"M_SetCutPageType：准备对设备 0 设置切边方式 1",
                               L"M_SetCutPageType：准备对设备 0 设置切边方式 0",  // 4
                               L"M_SetCutPageType：准备对设备 0 设置切边方式 2",
                               L"M_SetColorMode：准备对设备 0 设置颜色模式 2",
                               L"M_SetColorMode：准备对设备 0 设置颜色模式 0",
                               L"M_SetColorMode：准备对设备 0 设置颜色模式 0",  // 3 is off
                               L"M_StopDevice：准备停止设备 0",
                               L"M_StartDevice：准备启动设备 1",
                               L"M_SetVideoAngle：准备对设备 1 旋转 180 角度",
                               L"M_StopDevice：准备停止设备 1",
                               L"M_StartDevice：准备启动设备 0",
                           }))
      << w32::WideToUtf8(lib);
  EXPECT_TRUE(InOrder(DatedLog(), {L"enter VM_SetPicDeskew, type is 7", L"enter VM_SetThreshold",
                                   L"leave VM_ChangeCamera"}));
}

TEST_F(CameraMethods, CameraLibraryCaptureIsAddedAtTwoHundredDpi) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 0, 0), 0);
  ASSERT_EQ(setImageProperty_(0, 0, 96), 1);
  ASSERT_TRUE(FramesArrive(0));
  ASSERT_EQ(Take(L"C:\\pics\\new\\a.jpg"), 0);
  auto files = FilesIn("C:\\pics\\new");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".jpg");
  EXPECT_EQ(files[0].stem().string().size(), 36u);  // a GUID names it
  int dpmX = 0, dpmY = 0;
  velmora::ReadDpm(files[0].string(), &dpmX, &dpmY);
  EXPECT_NEAR(dpmX, 7875, 40);  // taken at 96 dpi; JPEG keeps whole dots per inch
  EXPECT_NEAR(dpmY, 7875, 40);
  EXPECT_EQ(ThumbnailCount(), 1);
  EXPECT_TRUE(w32::testing::PromptJournal().empty());  // within the size limit
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  EXPECT_TRUE(InOrder(DatedLog(), {L"m_picName is C:\\pics\\new\\a.jpg", L"m_picName is C:\\pics\\new\\a.jpg",
                                   L"leave VM_TakePic"}));
}

TEST_F(CameraMethods, CapturesThatCannotBeTakenAddNothing) {
  Cameras(kTwoCameras);
  const struct {
    std::wstring name;
    LONG result;
  } cases[] = {
      {L"C:\\pics\\a.jpg", -6},        // no camera was opened
      {L"a.jpg", -1},                  // not a full path
      {L"Z:\\tmp\\a.jpg", -1},         // outside the emulated drives
      {L"C:\\..\\..\\a.jpg", -1},      // above the drive
      {L"C:\\pics\\" + std::wstring(1100, L'x') + L".jpg", -1},  // longer than its buffer
  };
  for (const auto& c : cases) EXPECT_EQ(Take(c.name), c.result) << w32::WideToUtf8(c.name.substr(0, 20));
  EXPECT_TRUE(FilesIn("C:\\pics").empty());
  EXPECT_EQ(ThumbnailCount(), 0);
}

TEST_F(CameraMethods, AnOversizedCaptureOffersABlackAndWhiteCopy) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 0, 0), 0);
  EXPECT_EQ(Do(L"VM_SetPicMaxSize", {Long(1), Long(51200)}), 0);  // 1 KB
  ASSERT_TRUE(FramesArrive(0));
  w32::testing::ScriptPromptAnswer({L"MessageBox", L"黑白", IDCANCEL, L""});
  ASSERT_EQ(Take(L"C:\\bw\\page.png"), 0);
  EXPECT_EQ(FilesIn("C:\\bw").size(), 1u);  // Cancel keeps the capture as it is
  w32::testing::ScriptPromptAnswer({L"MessageBox", L"黑白", IDOK, L""});
  ASSERT_EQ(Take(L"C:\\bw\\page.png"), 0);
  auto files = FilesIn("C:\\bw");
  ASSERT_EQ(files.size(), 3u);
  int bilevel = 0;
  for (const auto& f : files) bilevel += velmora::ReadBitsPerPixel(f.string()) == 1;
  EXPECT_EQ(bilevel, 1);
  EXPECT_EQ(ThumbnailCount(), 2);
  auto journal = w32::testing::PromptJournal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].request.text, L"该图片大小超过2M, 请确认是否转换为黑白图片");
  EXPECT_EQ(journal[0].request.caption, L"提示");
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  std::wstring log = DatedLog();
  EXPECT_EQ(Count(log, L"m_picNewName is C:\\bw\\page_1.png"), 1u);
}

TEST_F(CameraMethods, DeviceCheckOpensAndReleasesEachCameraFamily) {
  Cameras(kTwoCameras);
  auto check = [&](std::vector<const wchar_t*> items) {
    VARIANT arg = velmora::ScriptArrayArgument(items);
    EXPECT_EQ(Do(L"VM_CheckDev_thread", {arg, Long(static_cast<LONG>(items.size()))}), 0);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(ck_test::CallByName(ctrl_.Get(), L"VM_GetCheckInfo", {}, &result), S_OK);
    std::vector<std::wstring> passed;
    LONG upper = -1;
    SafeArrayGetUBound(result.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      VARIANT v;
      VariantInit(&v);
      SafeArrayGetElement(result.parray, &i, &v);
      passed.push_back(v.bstrVal ? v.bstrVal : L"");
      VariantClear(&v);
    }
    VariantClear(&result);
    return passed;
  };
  EXPECT_EQ(check({L"2*1", L"7*1", L"0*1", L"22*1"}), (std::vector<std::wstring>{L"0", L"2"}));
  // The checks released what they opened: the camera library opens again.
  ASSERT_EQ(Open(2, 0, 0), 0);
  // While a camera is open its families are left alone.
  EXPECT_EQ(check({L"2*1", L"0*1"}), (std::vector<std::wstring>{L"NULL"}));
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"KR_Open ok", L"m_cameraType is 7", L"m_hDev.size() is 2", L"enter Dev_EndCamera",
                            L"m_cameraType is 22"}));
}

// Camera type 4: the device build of the standard camera interface in the
// camera4 folder beside the control.
TEST_F(CameraMethods, TypeFourCapturesThroughTheCamera4BuildAndCloses) {
  Cameras("[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nformats = YUY2 640x480, MJPG 640x480\n");
  ASSERT_EQ(Open(4, 0, 7), 0);
  // The preview runs on the page's thread; the capture works once frames come.
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return Take(L"C:\\four\\a.jpg") == 0; }, 10000));
  EXPECT_EQ(FilesIn("C:\\four").size(), 1u);
  EXPECT_EQ(ThumbnailCount(), 1);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  std::wstring log = DatedLog();
  EXPECT_NE(log.find(L"camera4\\vistrel.dll"), std::wstring::npos) << w32::WideToUtf8(log);
  EXPECT_TRUE(InOrder(log, {L"OpenTPRCamera, bLoadDllFlag is true, type is:[4]", L"leave VM_OpenCamera",
                            L"leave VM_TakePic", L"leave VM_CloseCamera"}));
}

// Camera type 1: the standard camera interface of the module folder, here
// the camera library's build, filming a page red at the top and blue at
// the bottom. A turn to the left turns the captures too.
TEST_F(CameraMethods, TypeOneCapturesTurnWithTheCamera) {
  std::string film = ck_test::MakeTempDir("film") + "/red_over_blue.png";
  w32::Image picture = ck_test::SolidPicture(640, 480, RGB(0, 0, 255));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x) picture.SetPixel(x, y, RGB(255, 0, 0));
  ASSERT_TRUE(SUCCEEDED(picture.Save(w32::Utf8ToWide(film).c_str())));
  Cameras("[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nformats = YUY2 640x480\npictures = " + film +
          "\n");
  fs::remove_all(w32::ToHostPath(std::string("C:\\one")));
  ASSERT_EQ(Open(1, 0, 7), 0);
  // The preview runs on the page's thread; the capture works once frames come.
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return Take(L"C:\\one\\upright\\a.jpg") == 0; }, 10000));
  EXPECT_EQ(Do(L"VM_SetRotate", {Long(1)}), 0);
  ASSERT_EQ(Take(L"C:\\one\\turned\\a.jpg"), 0);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  auto upright = FilesIn("C:\\one\\upright"), turned = FilesIn("C:\\one\\turned");
  ASSERT_EQ(upright.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  w32::Image before, after;
  ASSERT_TRUE(SUCCEEDED(before.Load(upright[0].string().c_str())));
  ASSERT_TRUE(SUCCEEDED(after.Load(turned[0].string().c_str())));
  EXPECT_EQ(before.GetWidth(), 640);
  EXPECT_EQ(before.GetHeight(), 480);
  EXPECT_EQ(after.GetWidth(), 480);
  EXPECT_EQ(after.GetHeight(), 640);
  // The top of the page went to the left.
  EXPECT_GT(GetRValue(before.GetPixel(320, 100)), 180);
  EXPECT_GT(GetBValue(before.GetPixel(320, 380)), 180);
  EXPECT_GT(GetRValue(after.GetPixel(100, 320)), 180);
  EXPECT_GT(GetBValue(after.GetPixel(380, 320)), 180);
}

// The current test alone in a process of its own, as ctest runs every
// test: the program started again with a filter for it. True in that
// process; in any other the test's result is that process's, and false.
bool InOwnProcess() {
  static const char kMark[] = "WEBSCAN_TEST_OWN_PROCESS";
  if (std::getenv(kMark)) return true;
  const auto* unit = ::testing::UnitTest::GetInstance();
  if (unit->test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1) return true;  // as under ctest
  const auto* info = unit->current_test_info();
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kMark) + "=1");
  std::vector<char*> argv{self.data(), filter.data(), nullptr}, envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << info->name() << " failed in its own process";
  return false;
}

// The eloam family over the SDK's stand-in. Its handles and device list
// are the module's, kept for the process: the SDK reports the devices at
// the family's first initialisation only, so each test runs in a process
// of its own.
class EloamFamily : public CameraMethods {
 protected:
  void SetUp() override {
    journal_ = ck_test::MakeTempDir("journal") + "/eloam.log";
    std::string script = ck_test::MakeTempDir("script") + "/eloam.ini";
    std::ofstream(script) << "journal = " << journal_ << "\n";
    setenv("ELOAM_SCRIPT", script.c_str(), 1);
    CameraMethods::SetUp();
  }
  void TearDown() override {
    CameraMethods::TearDown();
    unsetenv("ELOAM_SCRIPT");
  }
  std::wstring Journal() const {
    std::ifstream in(journal_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return w32::Utf8ToWide(text);
  }
  std::string journal_;
};

const char kTwoEloamCameras[] =
    "[camera]\nname = Left\nformats = YUY2 320x240\n"
    "[camera]\nname = Right\nformats = YUY2 320x240\n";

TEST_F(EloamFamily, OpensOnceUntilClosedAndDrivesTheVideo) {
  if (!InOwnProcess()) return;
  Cameras(kTwoEloamCameras);
  ASSERT_EQ(Open(0, 0, 0), 0);
  EXPECT_EQ(Open(0, 1, 0), -2);  // the video is still open: no second initialisation
  for (LONG type : {1, 2, 3, 4, 9}) EXPECT_EQ(Do(L"VM_SetRotate", {Long(type)}), 0);
  for (LONG type : {0, 1, 2, 3, 7}) EXPECT_EQ(Do(L"VM_SetPicDeskew", {Long(type)}), 0);
  EXPECT_EQ(Do(L"VM_SetThreshold", {Long(1)}), 0);
  EXPECT_EQ(Do(L"VM_SetThreshold", {Long(0)}), 0);
  EXPECT_EQ(Do(L"VM_SetThreshold", {Long(5)}), -1);
  EXPECT_EQ(Do(L"VM_ChangeCamera"), 0);
  ASSERT_EQ(Take(L"C:\\eloam\\new\\a.jpg"), 0);
  auto files = FilesIn("C:\\eloam\\new");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".jpg");
  EXPECT_EQ(ThumbnailCount(), 1);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  // Closed, the family opens again: the view is made afresh, the devices
  // the SDK reported once are still listed.
  ASSERT_EQ(Open(0, 1, 0), 0);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);

  std::wstring j = Journal();
  EXPECT_EQ(Count(j, L"EloamGlobal_InitDevs"), 1u) << w32::WideToUtf8(j);
  EXPECT_EQ(Count(j, L"EloamGlobal_CreateView"), 2u);
  EXPECT_EQ(Count(j, L"EloamGlobal_CreateThumbnail"), 1u);
  EXPECT_EQ(Count(j, L"EloamVideo_RotateLeft"), 1u);
  EXPECT_EQ(Count(j, L"EloamVideo_RotateRight"), 1u);
  EXPECT_EQ(Count(j, L"EloamVideo_Mirror"), 2u);
  EXPECT_EQ(Count(j, L"EloamVideo_DisableDeskew"), 1u);
  EXPECT_EQ(Count(j, L"EloamVideo_EnableDeskew"), 1u);
  EXPECT_TRUE(InOrder(j, {L"EloamView_SetState 0x1000 2", L"EloamView_SetState 0x1000 1"}));
  EXPECT_EQ(Count(j, L"EloamView_SetState"), 2u);
  EXPECT_EQ(Count(j, L"EloamThumbnail_Add"), 1u);
  EXPECT_EQ(Count(j, L"EloamVideo_Release"), 2u);
  EXPECT_EQ(Count(j, L"EloamView_Release"), 2u);
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"m_hDev.size() is 2", L"leave VM_OpenCamera", L"OpenCamera failed",
                            L"ERROR_LT_OPENCAM", L"leave Dev_SetThreshold, flag is false", L"enter Dev_TakePic",
                            L"leave VM_TakePic", L"enter Dev_EndCamera", L"leave VM_CloseCamera"}))
      << w32::WideToUtf8(log);
}

TEST_F(EloamFamily, OneCameraIsNotEnough) {
  if (!InOwnProcess()) return;
  Cameras("[camera]\nname = Left\nformats = YUY2 320x240\n");
  EXPECT_EQ(Open(0, 0, 0), -1);
  EXPECT_EQ(Take(L"C:\\eloam\\a.jpg"), -2);  // the family is stored, its video never opened
  EXPECT_TRUE(FilesIn("C:\\eloam").empty());
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"Dev_InitCamera error,m_hDev.size() is 1", L"ERROR_LT_INITDEVICE", L"hImg is NULL",
                            L"Dev_TakePic error"}));
}

// The control in place on a page window, in a frame of 640 x 480.
class PlacedControl : public CameraMethods {
 protected:
  void SetUp() override {
    CameraMethods::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ctrl_.As(&ole_), S_OK);
    page_ = CreateWindowExW(0, L"Static", L"page", WS_POPUP, 0, 0, 1200, 900, nullptr, nullptr, nullptr, nullptr);
    RECT r{0, 0, 640, 480};
    ASSERT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, page_, &r), S_OK);
    ASSERT_EQ(ctrl_.As(&inplace_), S_OK);
    ASSERT_EQ(inplace_->GetWindow(&window_), S_OK);
    dialog_ = FindWindowExW(window_, nullptr, L"#32770", nullptr);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    if (ole_) ole_->Close(OLECLOSE_NOSAVE);
    ole_ = nullptr;
    inplace_ = nullptr;
    if (page_) DestroyWindow(page_);
    CameraMethods::TearDown();
  }
  void Resize(LONG width, LONG height) {
    RECT r{0, 0, width, height};
    ASSERT_EQ(inplace_->SetObjectRects(&r, &r), S_OK);
  }
  // A control's rectangle in the dialog's client coordinates.
  RECT Place(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  w32::ComPtr<IOleObject> ole_;
  w32::ComPtr<IOleInPlaceObject> inplace_;
  HWND page_ = nullptr, window_ = nullptr, dialog_ = nullptr;
};

TEST_F(PlacedControl, TheDialogAndItsControlsFollowTheControlsSize) {
  const struct {
    LONG width, height;
    std::vector<std::pair<int, const char*>> places;
  } cases[] = {
      {640, 480,
       {{207, "0,0,256,280"}, {208, "261,0,640,280"}, {203, "0,340,288,480"}, {204, "293,340,640,480"},
        {205, "0,315,288,335"}, {206, "293,315,640,335"}, {209, "348,288,640,308"}, {210, "261,285,338,305"}}},
      {1001, 700,
       {{207, "0,0,400,500"}, {208, "405,0,1001,500"}, {203, "0,560,450,700"}, {204, "455,560,1001,700"},
        {205, "0,535,450,555"}, {206, "455,535,1001,555"}, {209, "510,508,1001,528"}, {210, "405,505,500,525"}}},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Resize(c.width, c.height));
    RECT d{};
    GetClientRect(dialog_, &d);
    EXPECT_EQ(Text(d), "0,0," + std::to_string(c.width) + "," + std::to_string(c.height));
    for (const auto& [id, place] : c.places) EXPECT_EQ(Text(Place(id)), place) << id << " at " << c.width;
  }
  EXPECT_EQ(Count(DatedLog(), L"Onsize type is 2"), 0u);
}

TEST_F(PlacedControl, AResizeStartsAnOpenCameraLibraryCameraAgainAtTheNewSize) {
  Cameras(kTwoCameras);
  ASSERT_EQ(Open(2, 1, 3), 0);
  ASSERT_NO_FATAL_FAILURE(Resize(1000, 700));
  // Opened again with the recorded numbers: the portrait camera.
  EXPECT_EQ(Count(DatedLog(), L"Onsize type is 2"), 1u);
  EXPECT_EQ(Do(L"VM_SetRotate", {Long(2)}), 0);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  // A closed camera stays closed.
  ASSERT_NO_FATAL_FAILURE(Resize(800, 600));
  EXPECT_EQ(Count(DatedLog(), L"Onsize type is 2"), 1u);
  std::wstring lib = LibraryLog();
  EXPECT_EQ(Count(lib, L"M_StartDevice：准备启动设备 1"), 2u) << w32::WideToUtf8(lib);
  EXPECT_TRUE(InOrder(lib, {L"M_StartDevice：准备启动设备 1", L"M_StopDevice：准备停止设备 1",
                            L"M_StartDevice：准备启动设备 1", L"M_SetVideoAngle：准备对设备 1 旋转 90 角度",
                            L"M_StopDevice：准备停止设备 1"}));
  std::wstring log = DatedLog();
  EXPECT_TRUE(InOrder(log, {L"Onsize type is 2", L"leave VM_CloseCamera", L"cameraNum is 1, resolutionNum is 3",
                            L"leave VM_OpenCamera"}));
}

}  // namespace
