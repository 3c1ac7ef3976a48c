// The device exports through the built library, as a caller loads them.
// Cameras are the virtual ones a test describes (W32_VIRTUAL_CAMERAS); with
// none, the document slot is filled by the streamer scan of the scripted
// streamer library beside the camera library (PQN_WMP_SCRIPT), which pauses
// not at all here (MVCAM_STREAMER_SCAN_PAUSE_MS=0).
#include <w32/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../../preview/tests/camera_library.h"

namespace {

namespace fs = std::filesystem;
using mvcam_test::CameraLibraryTest;

// Looks up the device exports anew for each test in the library that the base fixture has loaded,
// so the tests call them through plain function pointers as an outside program would.
class DeviceExports : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function. Without this check the
    // lookups would go on with a library that may not be loaded.
    if (HasFatalFailure()) return;
    count = lib_.Get<int (*)()>("M_GetDeviceCount");
    setResolution = lib_.Get<int (*)(int, int, int)>("M_SetResolution");
    getResolution = lib_.Get<int (*)(int, int, int*, int*)>("M_GetResolution");
    setCutPage = lib_.Get<int (*)(int, int)>("M_SetCutPageType");
    setColour = lib_.Get<int (*)(int, int)>("M_SetColorMode");
    setAngle = lib_.Get<int (*)(int, int)>("M_SetVideoAngle");
    // This export is found by its mangled C++ name: 16 is the length of M_SetMsgReciever and
    // P6HWND__ its pointer parameter. A changed parameter type or linkage would change the name
    // and make the lookup fail.
    setReceiver = lib_.Get<int (*)(HWND)>("_Z16M_SetMsgRecieverP6HWND__");
    ASSERT_TRUE(init_ && release_ && count && start_ && stop_ && setResolution && getResolution && setCutPage &&
                setColour && setAngle && lastError_ && setReceiver);
  }

  // Makes a handle value out of a number. No real window stands behind it, so it suits only calls
  // that don't need one.
  static HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

  int (*count)() = nullptr;
  int (*setResolution)(int, int, int) = nullptr;
  int (*getResolution)(int, int, int*, int*) = nullptr;
  int (*setCutPage)(int, int) = nullptr;
  int (*setColour)(int, int) = nullptr;
  int (*setAngle)(int, int) = nullptr;
  int (*setReceiver)(HWND) = nullptr;
};

TEST_F(DeviceExports, EveryExportNeedsTheSession) {
  // Makes sure that no session exists; the result does not matter here.
  release_();
  // The handle names no window, but the session is tested first, so the answer is -3 and not the
  // window error.
  EXPECT_EQ(start_(0, Window(1)), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  // Here the order is the other way round: null pointers are refused before the session is looked
  // at.
  EXPECT_EQ(getResolution(0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  // A count of 0 can also mean that no device was found. The last error tells the two apart.
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(setReceiver(nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  int w, h;
  // The calls run while the array is being filled, in the order written. Their results are
  // compared afterwards, so the last error can be checked only for the final call.
  const struct {
    const char* what;
    int result;
  } calls[] = {
      {"stop", stop_(0)},
      {"setResolution", setResolution(0, 640, 480)},
      {"getResolution", getResolution(0, 0, &w, &h)},
      {"setCutPage", setCutPage(0, 1)},
      {"setColour", setColour(0, 1)},
      {"setAngle", setAngle(0, 90)},
      {"setReceiver", setReceiver(Window(4))},
  };
  for (auto& c : calls) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
}

TEST_F(DeviceExports, NoDocumentCameraFailsTheInitialisationButKeepsTheSession) {
  EXPECT_EQ(init_(), 0);
  EXPECT_EQ(LastError(), L"初始化设备失败(Error101)|101");
  // The failed initialisation keeps its session, so this 0 is a real count and sets no error.
  EXPECT_EQ(count(), 0);
  // The session stayed: the missing camera answers, not the missing session.
  EXPECT_EQ(start_(0, nullptr), 0);
  EXPECT_EQ(LastError(), L"启动设备失败(Error101)|101");
  EXPECT_EQ(start_(1, nullptr), 0);
  EXPECT_EQ(LastError(), L"启动设备失败(Error103)|103");

  // The log is read only now, after the start calls, so that their absence from it can be checked
  // below.
  std::wstring log = Log();
  EXPECT_NE(log.find(L"M_InitDevice：开始初始化"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"M_InitDevice：初始化设备失败"), std::wstring::npos);
  EXPECT_NE(log.find(L"SetErrorMsg：初始化设备失败(Error101)"), std::wstring::npos);
  // The log stopped with the failed initialisation.
  EXPECT_EQ(log.find(L"准备启动设备"), std::wstring::npos);

  // Releasing that session is a success; a second release is not.
  EXPECT_EQ(release_(), 1);
  // By now there is neither a session nor a running log, and M_ReleaseDevice needs one of the two
  // to report success.
  EXPECT_EQ(release_(), 0);
  // Neither release changed the last error, which is still that of the failed start.
  EXPECT_EQ(LastError(), L"启动设备失败(Error103)|103");
}

TEST_F(DeviceExports, StreamerFillsTheDocumentSlot) {
  ScriptStreamer();
  EXPECT_EQ(init_(), 1);
  EXPECT_EQ(count(), 1);
  release_();
  std::wstring log = Log();
  // The values are the codes for document, portrait and third slot. Only the first decides the
  // result, so 103 and 104 for the empty slots still go with a success.
  EXPECT_NE(log.find(L"M_InitDevice：初始化成功，设备返回值为(0, 103, 104)"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"M_GetDeviceCount：当前设备数量为 1"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L" (.\\MVCameraInterface.cpp:36)"), std::wstring::npos);
}

TEST_F(DeviceExports, SecondInitialisationFindsTheSlotsAgain) {
  ScriptStreamer();
  EXPECT_EQ(init_(), 1);
  EXPECT_EQ(setColour(0, 2), 1);
  // Takes the scripted streamer away between the two initialisations, so the second scan must come
  // to a different result than the first.
  unsetenv("PQN_WMP_SCRIPT");
  // The streamer is gone now; the session stays and its slot 0 is empty.
  EXPECT_EQ(init_(), 0);
  EXPECT_EQ(LastError(), L"初始化设备失败(Error101)|101");
  EXPECT_EQ(count(), 0);
}

TEST_F(DeviceExports, SlotExportsAnswerTheirCodes) {
  ScriptStreamer();
  ASSERT_EQ(init_(), 1);
  // Values that no size can have, so the zeros expected at the end prove that the current-size
  // query wrote both.
  int w = -9, h = -9;
  // The calls are kept as functions and run one at a time in the loop, so the last error can be
  // checked after each. Their order matters, since a success is compared with the error of the
  // failure before it.
  const struct {
    const char* what;
    std::function<int()> call;
    const wchar_t* error;  // null: success
  } cases[] = {
      {"resolution of device 5", [&] { return setResolution(5, 640, 480); }, L"设置分辨率失败(Error-1)|-1"},
      {"resolution of device 0", [&] { return setResolution(0, 640, 480); }, nullptr},
      {"entry of an empty list", [&] { return getResolution(0, 0, &w, &h); },
       L"获取设备分辨率信息失败(Error400)|400"},
      {"entry of device 3", [&] { return getResolution(3, 0, &w, &h); }, L"获取设备分辨率信息失败(Error-1)|-1"},
      {"null height", [&] { return getResolution(0, -1, &w, nullptr); }, L"传入的参数非法(Error-4)|-4"},
      {"current size", [&] { return getResolution(0, -1, &w, &h); }, nullptr},
      {"colour mode in range", [&] { return setColour(2, 1); }, nullptr},
      {"colour mode out of range", [&] { return setColour(0, 100); }, L"设置颜色模式失败(Error800)|800"},
      {"colour mode of device 3", [&] { return setColour(3, 1); }, L"设置颜色模式失败(Error-1)|-1"},
      {"cut page of a stopped slot", [&] { return setCutPage(0, 9); }, nullptr},
      {"cut page of device 3", [&] { return setCutPage(3, 1); }, L"设置切边方式失败(Error-1)|-1"},
      {"angle of a stopped slot", [&] { return setAngle(0, 45); }, nullptr},
      {"angle of device 3", [&] { return setAngle(3, 90); }, nullptr},
      {"angle of device 4", [&] { return setAngle(4, 90); }, L"设备旋转失败(Error-1)|-1"},
      {"stop of a stopped slot", [&] { return stop_(2); }, nullptr},
      {"stop of device 4", [&] { return stop_(4); }, L"停止设备失败(Error-1)|-1"},
      {"start of device 7", [&] { return start_(7, nullptr); }, L"启动设备失败(Error-1)|-1"},
      {"receiver", [&] { return setReceiver(Window(4)); }, nullptr},
  };
  // Follows the error expected so far. The first case is a failure, so it is set before any
  // success is compared with it.
  std::wstring last;
  for (auto& c : cases) {
    EXPECT_EQ(c.call(), c.error ? 0 : 1) << c.what;
    // A success leaves the last error as it was.
    if (c.error) last = c.error;
    EXPECT_EQ(LastError(), last) << c.what;
  }
  EXPECT_EQ(w, 0);  // the streamer slot keeps its size unset
  EXPECT_EQ(h, 0);

  release_();
  std::wstring log = Log();
  for (const wchar_t* line :
       {L"M_SetResolution：准备对设备 5 设置分辨率 ( 640 * 480 )", L"M_SetResolution：设置分辨率失败",
        L"M_GetResolution：准备对设备 0 获取分辨率 -1", L"M_GetResolution：获取分辨率成功 ( 0 * 0)",
        L"M_SetColorMode：准备对设备 2 设置颜色模式 1", L"M_SetColorMode：设置颜色模式成功",
        L"M_SetCutPageType：准备对设备 0 设置切边方式 9", L"M_SetVideoAngle：准备对设备 0 旋转 45 角度",
        L"M_SetVideoAngle：设备旋转成功", L"M_StopDevice：准备停止设备 2", L"M_StopDevice：停止设备成功",
        L"M_StartDevice：准备启动设备 7", L"M_SetMsgReciever：设置消息接收窗口"}) {
    // The log is searched for the texts of calls that failed as well as those that succeeded,
    // since both are logged.
    EXPECT_NE(log.find(line), std::wstring::npos) << line;
  }
}

TEST_F(DeviceExports, TheStreamerSlotStartsAndStops) {
  ScriptStreamer();
  ASSERT_EQ(init_(), 1);
  // A null window is allowed, and the slot starts without one.
  EXPECT_EQ(start_(0, nullptr), 1);
  EXPECT_EQ(stop_(0), 1);
  // Device 3 was not started here, and stopping it still counts as success.
  EXPECT_EQ(stop_(3), 1);
  std::wstring log = Log();
  EXPECT_NE(log.find(L"M_StartDevice：准备启动设备 0"), std::wstring::npos) << log;
}

TEST_F(DeviceExports, LibraryLogRunsFromInitialisationToRelease) {
  ScriptStreamer();
  ASSERT_EQ(init_(), 1);
  EXPECT_EQ(release_(), 1);
  EXPECT_EQ(release_(), 0);
  std::wstring log = Log();
  EXPECT_NE(log.find(L"M_ReleaseDevice：准备释放设备"), std::wstring::npos);
  EXPECT_NE(log.find(L"M_ReleaseDevice：释放设备完成"), std::wstring::npos);
  // The second release found the log stopped.
  size_t first = log.find(L"M_ReleaseDevice：准备释放设备");
  // Searching from one place past the first match can only find a second entry, which would mean
  // that the log was still running.
  EXPECT_EQ(log.find(L"M_ReleaseDevice：准备释放设备", first + 1), std::wstring::npos);
  // The last error survives the release.
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
}

// A document camera 3C4D:A640 of model type 4 and a portrait camera
// 1E4E:01F4 of model type 2.
const char kTwoCameras[] = R"(
[camera]
vid = 3C4D
pid = A640
formats = YUY2 640x480, MJPG 640x480, MJPG 3742x2806
procamp.sharpness = 0 6 1 4
[camera]
vid = 1E4E
pid = 01F4
formats = YUY2 640x480, YUY2 1280x720
procamp.sharpness = 0 10 1 3
)";

TEST_F(DeviceExports, CamerasFoundFillTheirSlots) {
  VirtualCameras(kTwoCameras);
  EXPECT_EQ(init_(), 1);
  EXPECT_EQ(count(), 2);
  int w = 0, h = 0;
  // The model's default size, then its resolution list, largest first.
  ASSERT_EQ(getResolution(0, -1, &w, &h), 1);
  // The camera offers at most 3742x2806, so this default comes from the model and not from the
  // formats listed above.
  EXPECT_EQ(w, 4608);
  EXPECT_EQ(h, 3456);
  // The list joins sizes the camera does not offer, 4608x3456 and 4000x3000, with those it does.
  // 640x480 is offered in two formats but appears once.
  const int document[][2] = {{4608, 3456}, {4000, 3000}, {3742, 2806}, {640, 480}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(getResolution(0, i, &w, &h), 1) << i;
    EXPECT_EQ(w, document[i][0]) << i;
    EXPECT_EQ(h, document[i][1]) << i;
  }
  // The list has four entries, 0 to 3, so index 4 is the first one past its end.
  EXPECT_EQ(getResolution(0, 4, &w, &h), 0);
  EXPECT_EQ(LastError(), L"获取设备分辨率信息失败(Error400)|400");
  ASSERT_EQ(getResolution(1, 0, &w, &h), 1);
  EXPECT_EQ(w, 2592);  // the built-in sizes of 01F4 come first
  // The current portrait size is 640 wide although the first list entry is 2592, so the two must
  // not be taken for the same.
  ASSERT_EQ(getResolution(1, -1, &w, &h), 1);
  EXPECT_EQ(w, 640);
  // No third camera is described, and an empty slot answers with its own code, 402, unlike the 400
  // for an index past the end.
  EXPECT_EQ(getResolution(2, 0, &w, &h), 0);
  EXPECT_EQ(LastError(), L"获取设备分辨率信息失败(Error402)|402");

  EXPECT_EQ(setResolution(0, 4000, 3000), 1);
  ASSERT_EQ(getResolution(0, -1, &w, &h), 1);
  EXPECT_EQ(w, 4000);
  EXPECT_EQ(h, 3000);
  // 100x100 is not in the list, yet the call succeeds and the slot takes 640x480. A caller has to
  // read the size back to know what was set.
  EXPECT_EQ(setResolution(0, 100, 100), 1);
  ASSERT_EQ(getResolution(0, -1, &w, &h), 1);
  EXPECT_EQ(w, 640);
  // 1300x700 is not offered either and ends as 1280x720, which is 20 away in width and in height.
  EXPECT_EQ(setResolution(1, 1300, 700), 1);
  ASSERT_EQ(getResolution(1, -1, &w, &h), 1);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);

  release_();
  std::wstring log = Log();
  // The portrait code is now 0 and only the third slot is empty, with 104.
  EXPECT_NE(log.find(L"M_InitDevice：初始化成功，设备返回值为(0, 0, 104)"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"M_GetResolution：获取分辨率成功 ( 4000 * 3000)"), std::wstring::npos);
}

TEST_F(DeviceExports, CameraQueriesTraceIntoTmp) {
  VirtualCameras(kTwoCameras);
  ASSERT_EQ(init_(), 1);
  // The camera objects of discovery write the capture trace file.
  EXPECT_TRUE(fs::exists(fs::path(tmp_) / "MVCam.log"));
}

TEST_F(DeviceExports, PortraitCameraAloneIsNotCounted) {
  VirtualCameras("[camera]\nvid = 1E4E\npid = 01F4\nformats = YUY2 640x480\nprocamp.sharpness = 0 10 1 3\n");
  // M_InitDevice decides by the document slot alone, so a portrait camera cannot make it succeed.
  EXPECT_EQ(init_(), 0);
  EXPECT_EQ(LastError(), L"初始化设备失败(Error101)|101");
  EXPECT_EQ(count(), 0);
}

TEST_F(DeviceExports, KnownIdsOfAnUnknownClassAreNoCamera) {
  // The ids are those of the document camera in kTwoCameras, but the last sharpness number is 6
  // instead of 4. The expected 101 shows that matching ids alone do not fill the slot.
  VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 640x480\nprocamp.sharpness = 0 6 1 6\n");
  EXPECT_EQ(init_(), 0);
  EXPECT_EQ(LastError(), L"初始化设备失败(Error101)|101");
}

}  // namespace
