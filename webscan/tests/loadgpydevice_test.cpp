// The standard camera interface loader over a scripted build: binding, the
// library switch between folders, the format table and the operations.
#include "camera_client.h"
#include "loadgpydevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velmora {
namespace {

using camera_test::ClientFolder;
using dated_log::Gbk;
using camera_test::Journal;
using camera_test::Script;
using dated_log::LogSince;
using dated_log::LogText;
using camera_test::ScriptNext;

// Puts the scripted library in the module folder and names two devices for the next load. Both
// steps come before a GpyCamera loads anything, since the library takes its device names when it
// is loaded. The rotation angle is a global and is reset here so that tests don't inherit it.
class GpyLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptNext("文档设备;人像设备");
    client.Place("", camera_test::ScriptedDir());
    g_rotateAngle = 0;
  }
  // The script travels in an environment variable, which would otherwise reach later tests in the
  // same process.
  void TearDown() override { unsetenv("SCRIPTED_VISTREL"); }

  ClientFolder client;
};

// Type 1 uses the module folder itself, types 3 and 4 a subfolder named after the number. An empty
// path means the type is unknown, and LoadGPYDll turns that into -1.
TEST(GpyPaths, EachTypeHasItsFolderAndOtherTypesNone) {
  EXPECT_EQ(GpyLibraryPath(L"C:\\m\\", 1), L"C:\\m\\vistrel.dll");
  EXPECT_EQ(GpyLibraryPath(L"C:\\m\\", 3), L"C:\\m\\camera3\\vistrel.dll");
  EXPECT_EQ(GpyLibraryPath(L"C:\\m\\", 4), L"C:\\m\\camera4\\vistrel.dll");
  for (int type : {0, 2, 5, -1}) EXPECT_EQ(GpyLibraryPath(L"C:\\m\\", type), L"") << type;
}

TEST(GpyFormats, TheTableHoldsFourteenEntriesInResolutionOrder) {
  struct Row {
    const char* name;
    int width, height;
  };
  // The row index is the resolution number that OpenTPRCamera takes, so order and length are part
  // of the interface. The repeated 2048x1536 at 2 and 3 has to stay: dropping it would move YUY2
  // 640x480 from 7 to 6 and shift each later number.
  const Row rows[] = {{"MJPG", 640, 480},   {"MJPG", 2592, 1944}, {"MJPG", 2048, 1536},
                      {"MJPG", 2048, 1536}, {"MJPG", 1600, 1200}, {"MJPG", 1280, 720},
                      {"MJPG", 1024, 768},  {"YUY2", 640, 480},   {"YUY2", 2592, 1944},
                      {"YUY2", 2048, 1536}, {"YUY2", 1920, 1080}, {"YUY2", 1600, 1200},
                      {"YUY2", 1280, 720},  {"YUY2", 1024, 768}};
  GpyCamera camera;
  // A leftover entry shows that InitTPRFormats replaces the table: the size must be 14, not 15.
  camera.formats.push_back(FormatInfo{});
  EXPECT_EQ(camera.InitTPRFormats(), 0);
  ASSERT_EQ(camera.formats.size(), 14u);
  for (size_t i = 0; i < 14; ++i) {
    const FormatInfo& f = camera.formats[i];
    EXPECT_STREQ(f.name, rows[i].name) << i;
    EXPECT_EQ(f.width, rows[i].width) << i;
    EXPECT_EQ(f.height, rows[i].height) << i;
    // Checks from the terminator to the end of the fixed-size name, so stale bytes after the text
    // count as a failure too.
    for (size_t b = std::strlen(f.name); b < sizeof f.name; ++b) EXPECT_EQ(f.name[b], 0) << i;
  }
}

TEST_F(GpyLoader, LoadsTheModuleFolderBuildAtStartAndFreesIt) {
  size_t mark = LogText().size();
  {
    // The inner scope destroys the camera before the log is read, because the line about freeing
    // the library comes from the destructor.
    GpyCamera camera;
    camera.LoadAtStart();
    EXPECT_EQ(camera.bLoadDllFlag, 1);
    EXPECT_EQ(camera.nCamType, 1);
    EXPECT_NE(camera.Entries().SaveToPDF, nullptr);
    EXPECT_NE(camera.Entries().GetSupportedFormats, nullptr);
  }
  std::string log = LogSince(mark);
  EXPECT_NE(log.find("CMyVideo LoadGPYDll"), std::string::npos);
  EXPECT_NE(log.find("LoadGPYDll......................................................."),
            std::string::npos);
  EXPECT_NE(log.find("type:[1], path:["), std::string::npos);
  EXPECT_NE(log.find("~CMyVideo FreeGPYDll, set bLoadDllFlag:0"), std::string::npos);
}

TEST_F(GpyLoader, AMissingLibraryOrTypeFails) {
  GpyCamera camera;
  // Both failures come before the good load on purpose: they leave no module handle behind and do
  // not block a later LoadGPYDll(1).
  EXPECT_EQ(camera.LoadGPYDll(3), -1);  // no camera3 folder
  EXPECT_EQ(camera.LoadGPYDll(2), -1);  // no path for type 2
  EXPECT_EQ(camera.Entries().module, nullptr);
  EXPECT_EQ(camera.LoadGPYDll(1), 0);
}

TEST_F(GpyLoader, ABuildWithoutSaveToPdfIsRefusedAndNothingIsCalled) {
  // This build has no SaveToPDF. The camera first loads type 1 from the module folder, so the
  // refusal happens during a switch, with a working library already in use.
  client.Place("camera4", camera_test::LackingDir());
  size_t mark = LogText().size();
  GpyCamera camera;
  camera.LoadAtStart();
  ASSERT_EQ(camera.bLoadDllFlag, 1);
  EXPECT_EQ(camera.CheckTPRCam(4), -1);
  EXPECT_NE(LogSince(mark).find("load SaveToPDF error"), std::string::npos);
  EXPECT_EQ(camera.bLoadDllFlag, 0);
  EXPECT_EQ(camera.Entries().ListDevices, nullptr);  // the table is cleared
  EXPECT_NE(camera.Entries().module, nullptr);        // the library itself stays loaded
  // Nothing loads again until the dialog is rebuilt.
  mark = LogText().size();
  // Type 1 loaded well at the start, yet it is refused now: with bLoadDllFlag at 0 CheckTPRCam
  // returns before it tries a load. The other operations must look at the flag as well, since the
  // cleared table would have them call null pointers.
  EXPECT_EQ(camera.CheckTPRCam(1), -1);
  EXPECT_EQ(camera.OpenTPRCamera(1, 0, 0), -1);
  EXPECT_EQ(camera.TakeTPRPic("/tmp/x.jpg"), -1);
  EXPECT_EQ(camera.ChangeTPRCamera(), -1);
  camera.RotateTPRCamera(1);
  camera.SetTPRColorMode(2);
  // SetTPRDeskew and CloseTPRCamera return 1 even without a library, so their results can't be
  // used to find out whether one is loaded.
  EXPECT_EQ(camera.SetTPRDeskew(1), 1);
  EXPECT_EQ(camera.CloseTPRCamera(), 1);
  std::string log = LogSince(mark);
  EXPECT_NE(log.find("CheckTPRCam, bLoadDllFlag is false"), std::string::npos);
  EXPECT_NE(log.find("OpenTPRCamera, bLoadDllFlag is false"), std::string::npos);
}

TEST_F(GpyLoader, TheSwitchKeepsTheLibraryOfTheSameTypeAndReplacesAnother) {
  client.Place("camera3", camera_test::ScriptedDir());
  GpyCamera camera;
  camera.LoadAtStart();
  size_t mark = LogText().size();
  // The type equals nCamType, so the library is kept and just the log shows the decision.
  EXPECT_EQ(camera.CheckTPRCam(1), 0);
  EXPECT_NE(LogSince(mark).find("CheckTPRCam, type = nCamType is:[1]"), std::string::npos);
  // Set before the switch, because the devices are read from the newly loaded library and type 3
  // accepts no other name.
  ScriptNext("Document Scanner");
  mark = LogText().size();
  EXPECT_EQ(camera.CheckTPRCam(3), 0);
  EXPECT_EQ(camera.nCamType, 3);
  std::string log = LogSince(mark);
  // The log is written in GBK, so the text is converted before the search.
  EXPECT_NE(log.find(Gbk("释放动态库成功")), std::string::npos);
  EXPECT_NE(log.find("CheckTPRCam, bLoadDllFlag is true, type is:[3]"), std::string::npos);
  EXPECT_NE(log.find("dev name is:[Document Scanner]"), std::string::npos);
  // A failed switch leaves the dialog without a library.
  mark = LogText().size();
  // There is no camera4 folder. The old library has been given up by then, so the flag drops to 0
  // while nCamType still says 3: nCamType alone does not prove that a library is loaded.
  EXPECT_EQ(camera.OpenTPRCamera(4, 0, 0), -1);
  EXPECT_EQ(camera.bLoadDllFlag, 0);
  EXPECT_EQ(camera.nCamType, 3);
  EXPECT_NE(LogSince(mark).find("OpenTPRCamera, bLoadDllFlag is false, type is:[4]"),
            std::string::npos);
}

// Which devices type 3 accepts: one named "Document Scanner", exactly.
TEST_F(GpyLoader, TypeThreeNeedsADocumentScannerOtherTypesTakeAnyDevice) {
  client.Place("camera3", camera_test::ScriptedDir());
  client.Place("camera4", camera_test::ScriptedDir());
  struct Case {
    const char* names;
    // The last two are the expected results of CheckTPRCam and OpenTPRCamera. With no device at
    // all they differ: the check gives -1, but the open gives 0, as for a device that fails to
    // open.
    int type, check, open;
  } cases[] = {
      {"Portrait;Other", 3, -1, -1},
      {"document scanner", 3, -1, -1},
      {"Document Scanner ", 3, -1, -1},
      {"Portrait;Document Scanner", 3, 0, 1},
      {"Portrait;Other", 4, 0, 1},
      {"Portrait;Other", 1, 0, 1},
      {"", 3, -1, 0},
      {"", 1, -1, 0},
  };
  for (const Case& c : cases) {
    ScriptNext(c.names);
    GpyCamera camera;
    // Start from another folder so the check loads the scripted devices.
    camera.bLoadDllFlag = 1;
    // A set flag with a type that no case uses sends the check down the switching path. With the
    // flag at 0 it would return -1 before loading anything.
    camera.nCamType = 0;
    size_t mark = LogText().size();
    EXPECT_EQ(camera.CheckTPRCam(c.type), c.check) << c.names << " type " << c.type;
    EXPECT_EQ(camera.OpenTPRCamera(c.type, 0, 0), c.open) << c.names << " type " << c.type;
    std::string log = LogSince(mark);
    // The refusal by name is logged for type 3 when there were devices to compare. Without devices
    // the log gives the zero count instead.
    EXPECT_EQ(log.find("not Q835") != std::string::npos, c.check == -1 && c.type == 3 && *c.names)
        << c.names;
    if (!*c.names) EXPECT_NE(log.find("dev_count:[0]"), std::string::npos);
    camera.CloseTPRCamera();
  }
}

TEST_F(GpyLoader, TheResolutionNumberPicksTheFormatAndOutsideTheTableOpensNothing) {
  GpyCamera camera;
  camera.LoadAtStart();
  camera.InitTPRFormats();
  struct Case {
    // Valid numbers run from 0 to 13, the indexes of the format table. 3 opens MJPG 2048x1536 and
    // 10 opens YUY2 1920x1080; 14, -1 and 1000 return 0 before the library is called, so the
    // journal gains nothing.
    int resolution, result;
    const char* opened;
  } cases[] = {
      {3, 1, "OpenCamera 0 MJPG 2048x1536 -> 1"},  {10, 1, "OpenCamera 0 YUY2 1920x1080 -> 1"},
      {0, 1, "OpenCamera 0 MJPG 640x480 -> 1"},    {13, 1, "OpenCamera 0 YUY2 1024x768 -> 1"},
      {14, 0, nullptr}, {-1, 0, nullptr}, {1000, 0, nullptr},
  };
  for (const Case& c : cases) {
    // The journal grows over the whole loop, so the part from before the call is cut off to leave
    // what this open added.
    std::string before = Journal(camera);
    EXPECT_EQ(camera.OpenTPRCamera(1, 0, c.resolution), c.result) << c.resolution;
    std::string added = Journal(camera).substr(before.size());
    EXPECT_EQ(added, c.opened ? std::string(c.opened) + "\n" : "") << c.resolution;
    camera.CloseTPRCamera();
  }
}

TEST_F(GpyLoader, OpenUsesTheCameraNumberResetsTheAngleAndCountsAsOpenUntilClosed) {
  GpyCamera camera;
  camera.LoadAtStart();
  camera.InitTPRFormats();
  g_rotateAngle = 90;
  // Device 1 with resolution 7, the first YUY2 row. The angle left at 90 above must go back to 0,
  // since a newly opened device starts unrotated.
  EXPECT_EQ(camera.OpenTPRCamera(1, 1, 7), 1);
  EXPECT_EQ(g_rotateAngle, 0);
  EXPECT_EQ(camera.deviceIndex, 1);
  EXPECT_EQ(camera.deviceCount, 2);
  EXPECT_EQ(camera.lastResult, 1);
  EXPECT_TRUE(camera.Open());
  EXPECT_EQ(camera.CloseTPRCamera(), 1);
  EXPECT_FALSE(camera.Open());
  EXPECT_EQ(Journal(camera), "OpenCamera 1 YUY2 640x480 -> 1\nCloseCamera\n");
  // A device that does not open: 0, and the failure is logged.
  Script(camera, "a;b", 0u);
  size_t mark = LogText().size();
  // A device that won't open gives 0, while -1 is kept for a missing library or a refused device.
  EXPECT_EQ(camera.OpenTPRCamera(1, 0, 0), 0);
  EXPECT_EQ(camera.lastResult, 0);
  EXPECT_FALSE(camera.Open());
  EXPECT_NE(LogSince(mark).find("kavOpenDevice failed"), std::string::npos);
}

TEST_F(GpyLoader, ChangeTriesTheOtherDevicesInOrderAtYuy2Vga) {
  struct Case {
    const char* names;
    // Bit i lets device i open: 0b101 opens devices 0 and 2 and makes device 1 fail.
    unsigned openable;
    int current, result, after;
    // The search starts at device 0 and skips the current one. In the fourth case device 1 is
    // current and device 0 is tried first; a search going on from the current device would have
    // left a failed open of device 2 in the journal.
    const char* journal;
  } cases[] = {
      {"a", ~0u, 0, -1, 0, "CloseCamera\n"},
      {"a;b", ~0u, 0, 1, 1, "CloseCamera\nOpenCamera 1 YUY2 640x480 -> 1\n"},
      {"a;b;c", 0b101u, 0, 1, 2,
       "CloseCamera\nOpenCamera 1 YUY2 640x480 -> 0\nOpenCamera 2 YUY2 640x480 -> 1\n"},
      {"a;b;c", 0b001u, 1, 1, 0, "CloseCamera\nOpenCamera 0 YUY2 640x480 -> 1\n"},
      {"a;b", 0b01u, 0, -1, 0, "CloseCamera\nOpenCamera 1 YUY2 640x480 -> 0\n"},
  };
  for (const Case& c : cases) {
    // Every device can be opened at first, so that the starting open succeeds; the narrower mask
    // is applied once the camera runs.
    ScriptNext(c.names, ~0u);
    GpyCamera camera;
    camera.LoadAtStart();
    camera.InitTPRFormats();
    ASSERT_EQ(camera.OpenTPRCamera(1, c.current, 0), 1) << c.names;
    Script(camera, c.names, c.openable);  // also empties the journal
    EXPECT_EQ(camera.ChangeTPRCamera(), c.result) << c.names;
    // When no other device opens, the index stays on the old one although that camera has been
    // closed.
    EXPECT_EQ(camera.deviceIndex, c.after) << c.names;
    EXPECT_EQ(Journal(camera), c.journal) << c.names;
    // Holds after a failed change too, so Open() tells that the camera has not been closed through
    // CloseTPRCamera, not that a device is delivering pictures.
    EXPECT_TRUE(camera.Open()) << "the preview timer keeps running";
    camera.CloseTPRCamera();
  }
}

TEST_F(GpyLoader, RotationTurnsTheStoredAngleAndClearsTheCrop) {
  GpyCamera camera;
  camera.LoadAtStart();
  struct Step {
    // passed is the angle the library gets, stored the value left in g_rotateAngle. The steps
    // build on each other from 0: type 1 takes off 90 (0, 270, 180), type 2 adds 90 (270, 0, 90).
    // Types 5 and 0 send 0 to the library but keep the stored 90, which is why the last type 1
    // step arrives at 0.
    int type, passed, stored;
  } steps[] = {{1, 270, 270}, {1, 180, 180}, {2, 270, 270}, {2, 0, 0},
               {2, 90, 90},   {5, 0, 90},    {0, 0, 90},    {1, 0, 0}};
  for (const Step& s : steps) {
    // Filled again before each step, so the crop is shown to be cleared even by the types that
    // leave the stored angle alone.
    camera.cropRect = RECT{1, 2, 3, 4};
    std::string before = Journal(camera);
    camera.RotateTPRCamera(s.type);
    EXPECT_EQ(Journal(camera).substr(before.size()), "SetRotate " + std::to_string(s.passed) + "\n")
        << s.type;
    EXPECT_EQ(g_rotateAngle, s.stored) << s.type;
    EXPECT_EQ(camera.cropRect.right, 0);
  }
}

TEST_F(GpyLoader, DeskewModesAndTheCropThatModeTwoApplies) {
  GpyCamera camera;
  camera.LoadAtStart();
  camera.InitTPRFormats();
  ASSERT_EQ(camera.OpenTPRCamera(1, 0, 0), 1);
  // The scale is 640 / 400 = 1.6 and the painted picture starts 50 down. The crop 100,100 to
  // 300,200 thus becomes x 100 * 1.6 = 160, y (100 - 50) * 1.6 = 80, width 200 * 1.6 = 320 and
  // height 100 * 1.6 = 160, the four numbers SetManualCropRect gets.
  camera.imageRect = RECT{0, 50, 400, 350};  // a 640 x 480 frame painted 400 x 300
  struct Case {
    int type;
    RECT crop;
    // Mode 2 is kept on this side: the library is told 0 and the crop is sent separately. An
    // unknown type such as 7 falls back to mode 0, and its crop is not sent.
    int mode;
    const char* calls;
  } cases[] = {
      {0, RECT{}, 0, "SetPicDeskew 0\n"},
      {1, RECT{}, 1, "SetPicDeskew 1\n"},
      {2, RECT{}, 2, "SetPicDeskew 0\n"},
      {2, RECT{100, 100, 300, 200}, 2, "SetPicDeskew 0\nSetManualCropRect 160 80 320 160\n"},
      {2, RECT{5, 60, 5, 90}, 2, "SetPicDeskew 0\n"},  // no width: nothing applied
      {7, RECT{100, 100, 300, 200}, 0, "SetPicDeskew 0\n"},
  };
  for (const Case& c : cases) {
    camera.cropRect = c.crop;
    std::string before = Journal(camera);
    EXPECT_EQ(camera.SetTPRDeskew(c.type), 1);
    EXPECT_EQ(camera.deskewMode, c.mode) << c.type;
    EXPECT_EQ(Journal(camera).substr(before.size()), c.calls) << c.type;
  }
}

TEST_F(GpyLoader, TakePicAndColourModeForwardToTheLibrary) {
  GpyCamera camera;
  camera.LoadAtStart();
  camera.InitTPRFormats();
  ASSERT_EQ(camera.OpenTPRCamera(1, 0, 0), 1);
  // The space and the non-ASCII character have to reach the library unchanged.
  EXPECT_EQ(camera.TakeTPRPic("/tmp/a b/图.jpg"), 1);
  EXPECT_EQ(camera.lastResult, 1);
  camera.SetTPRColorMode(2);
  EXPECT_NE(Journal(camera).find("SaveImage /tmp/a b/图.jpg -> 1\nSetColorMode 2\n"), std::string::npos);
  // Scripted again so that the save fails. The result is then 0, not the -1 that stands for no
  // library.
  Script(camera, "a", ~0u, 640, 480, 0);
  EXPECT_EQ(camera.TakeTPRPic("/tmp/x.jpg"), 0);
  EXPECT_EQ(camera.lastResult, 0);
}

}  // namespace
}  // namespace velmora
