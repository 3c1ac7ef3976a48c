// Camera types 1, 3 and 4 through the control's methods, over the scripted
// build of the standard camera interface placed in a client folder of the
// test's own (the folder itself, camera3 and camera4).
#include "camera_client.h"
#include "ctrl.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "script_array_fake.h"

#include <ck_test/com.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using camera_test::ClientFolder;
using dated_log::Gbk;
using camera_test::Journal;
using dated_log::LogSince;
using dated_log::LogText;
using camera_test::ScriptNext;

VARIANT Long(LONG v) { return ck_test::LongArg(v); }

// Gives each test a client folder with the scripted library in three places, a control that uses
// it, and a configuration path that has no file until Configure writes one.
class InterfaceFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptNext("Portrait;Document Scanner");
    for (const char* sub : {"", "camera3", "camera4"}) client.Place(sub, camera_test::ScriptedDir());
    ctrl = w32::MakeComObject<CVelmoraScannerCtrl>();
    // The control takes the client folder as its own and reads its
    // configuration from the test's file.
    theApp.moduleFolder = w32::ToWindowsPath(client.host()) + L"\\";
    config = ck_test::MakeTempDir("config") + "/VMconfig.xml";
    std::strcpy(g_configPath, config.c_str());
    // The angle is a global that outlives a control, so a value left by one test would shift the
    // rotations expected in the next.
    g_rotateAngle = 0;
  }
  void TearDown() override {
    ctrl = nullptr;
    unsetenv("SCRIPTED_VISTREL");
  }

  // Calls a method by name through the control's dispatch interface and returns its LONG result.
  // The arguments are cleared here, which frees the string that Take allocates; callers must not
  // use their VARIANTs again.
  LONG Do(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(ck_test::CallByName(ctrl.Get(), name, args, &result), S_OK);
    for (auto& a : args) VariantClear(&a);
    return result.lVal;
  }
  LONG Open(LONG type, LONG number, LONG resolution) {
    return Do(L"VM_OpenCamera", {Long(type), Long(number), Long(resolution)});
  }
  LONG Take(const wchar_t* name) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(name);
    return Do(L"VM_TakePic", {text});
  }
  // Opening the stream empties the file, so null leaves a document without a root and "" writes an
  // element without text. Reading cameraNum fails in both cases.
  void Configure(const char* cameraNum) {
    std::ofstream out(config);
    if (cameraNum) out << "<VM_bussiness><cameraNum>" << cameraNum << "</cameraNum></VM_bussiness>";
  }
  // The journal belongs to the loaded library, so it is empty until a first open has loaded one.
  std::string CameraJournal() { return Journal(ctrl->Video().gpy); }

  ClientFolder client;
  std::string config;
  w32::ComPtr<CVelmoraScannerCtrl> ctrl;
};

// Each row opens a camera, then checks the answer, the line added to the library's journal, the
// stored type and the log.
TEST_F(InterfaceFamilies, OpenCodesCameraNumbersAndFormats) {
  // In the second row the page asks for camera 1 but the configuration says 0, so the journal must
  // show camera 0.
  struct Case {
    LONG type, number, resolution;
    const char* cameraNum;  // the configuration's, null for none
    LONG result;
    const char* opened;  // the library's journal line, null for none
  } cases[] = {
      {1, 1, 7, nullptr, 0, "OpenCamera 1 YUY2 640x480 -> 1"},
      {1, 1, 3, "0", 0, "OpenCamera 0 MJPG 2048x1536 -> 1"},
      {1, 0, 0, "1st", 0, "OpenCamera 1 MJPG 640x480 -> 1"},  // its leading number
      {1, 1, 0, "abc", 0, "OpenCamera 0 MJPG 640x480 -> 1"},  // none: 0
      {1, 1, 0, "", 0, "OpenCamera 1 MJPG 640x480 -> 1"},     // empty: the page's number
      {4, 1, 10, "0", 0, "OpenCamera 0 YUY2 1920x1080 -> 1"},
      {3, 0, 7, "0", 0, "OpenCamera 1 YUY2 640x480 -> 1"},  // swapped, the configuration ignored
      {3, 1, 7, nullptr, 0, "OpenCamera 0 YUY2 640x480 -> 1"},
      {3, 2, 7, nullptr, -4, "OpenCamera 2 YUY2 640x480 -> 0"},  // stays 2: no such device
      {1, 0, 14, nullptr, -4, nullptr},
      {4, 0, -1, nullptr, -4, nullptr},
  };
  // Nine of the eleven rows reach the library's OpenCamera, the count expected of
  // cameraOpenCounter at the end; the rows with resolutions 14 and -1 do not.
  for (const Case& c : cases) {
    Configure(c.cameraNum);
    std::string before = CameraJournal();
    size_t mark = LogText().size();
    EXPECT_EQ(Open(c.type, c.number, c.resolution), c.result) << c.type << " " << c.number << " " << c.resolution;
    std::string journal = CameraJournal();
    // A library switch starts a fresh journal.
    std::string added = journal.compare(0, before.size(), before) == 0 ? journal.substr(before.size()) : journal;
    // A row without a journal line must add nothing, which shows that an out-of-range resolution
    // is refused before the library is asked to open.
    EXPECT_EQ(added, c.opened ? std::string(c.opened) + "\n" : "") << c.type << " " << c.number;
    // A successful open of 3 or 4 is stored as 1; a failed one keeps its type.
    EXPECT_EQ(ctrl->m_cameraType, c.result == 0 ? 1 : c.type);
    std::string log = LogSince(mark);
    // The configured number is logged when it is non-empty and the type is not 3, since type 3
    // ignores it.
    if (c.cameraNum && *c.cameraNum && c.type != 3)
      EXPECT_NE(log.find(std::string("cameraNum is:[") + c.cameraNum + "]"), std::string::npos);
    else
      EXPECT_EQ(log.find("cameraNum is:["), std::string::npos);
    if (c.result == -4) EXPECT_NE(log.find(c.type == 3 ? "ERROR_Q835_OPENCAM" : "resolutionNum is out of range"),
                                  std::string::npos) << log;
    // Closes what the row opened, so that the next one starts without an open camera.
    if (c.result == 0) EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  }
  // The format table was built by the first open only.
  EXPECT_EQ(ctrl->cameraOpenCounter, 9);
}

// Type 3 looks for a device named "Document Scanner"; with none listed the open fails, the type
// stays 3 and a capture answers -6.
TEST_F(InterfaceFamilies, TypeThreeNeedsADocumentScanner) {
  // Replaces the script from SetUp ahead of this test's first open, which is when the library
  // reads it.
  ScriptNext("Portrait;Other");
  EXPECT_EQ(Open(3, 0, 7), -4);
  EXPECT_EQ(ctrl->m_cameraType, 3);
  EXPECT_EQ(Take(L"C:\\q835\\a.jpg"), -6);
  std::string log = LogText();
  EXPECT_NE(log.find("not Q835"), std::string::npos);
  EXPECT_NE(log.find("ERROR_Q835_OPENCAM"), std::string::npos);
}

TEST_F(InterfaceFamilies, SettingsSwitchesAndCapturesGoToTheInterface) {
  ASSERT_EQ(Open(1, 0, 7), 0);
  EXPECT_TRUE(ctrl->Video().gpy.Open());
  // Traced from angle 0: type 1 goes to 270, 5 sends 0 but keeps 270 stored, the first 2 adds 90
  // and wraps to 0, and the second gives 90.
  for (LONG type : {1, 5, 2, 2}) EXPECT_EQ(Do(L"VM_SetRotate", {Long(type)}), 0);
  for (LONG type : {7, 1, 0}) EXPECT_EQ(Do(L"VM_SetPicDeskew", {Long(type)}), 0);
  // Type 1 reaches the library as color mode 2, while 0 and the unlisted 3 both arrive as 0.
  for (LONG type : {1, 0, 3}) EXPECT_EQ(Do(L"VM_SetThreshold", {Long(type)}), 0);
  // Shows in the journal as a close of camera 0 and an open of camera 1 in the same format.
  EXPECT_EQ(Do(L"VM_ChangeCamera"), 0);
  EXPECT_EQ(Take(L"C:\\tpr\\new\\a.jpg"), 0);
  struct stat st;
  EXPECT_EQ(stat(w32::ToHostPath(std::string("C:\\tpr\\new")).c_str(), &st), 0);  // made for the capture
  EXPECT_EQ(ctrl->Video().list208.GetItemCount(), 1);
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  EXPECT_FALSE(ctrl->Video().gpy.Open());
  std::string journal = CameraJournal();
  const char* expected[] = {
      "OpenCamera 0 YUY2 640x480 -> 1",
      "SetRotate 270",
      "SetRotate 0",  // 5: reset, the stored 270 kept
      "SetRotate 0",  // right from 270
      "SetRotate 90",
      "SetPicDeskew 0",  // 7 is off
      "SetPicDeskew 1",
      "SetPicDeskew 0",
      "SetColorMode 2",
      "SetColorMode 0",
      "SetColorMode 0",
      "CloseCamera",
      "OpenCamera 1 YUY2 640x480 -> 1",
      "SaveImage C:\\tpr\\new\\",
      "CloseCamera",
  };
  size_t at = 0;
  for (const char* line : expected) {
    // Searching from `at` makes the order count: each line must come after the previous match,
    // though other lines may lie between. Repeated entries therefore need separate occurrences.
    size_t found = journal.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << journal;
    at = found + std::strlen(line);
  }
}

TEST_F(InterfaceFamilies, FailedSwitchesAndCapturesAnswerTheirCodes) {
  ScriptNext("Only", 1u, 640, 480, 0);  // one device; SaveImage answers 0
  ASSERT_EQ(Open(1, 0, 7), 0);
  // The library's 0 from SaveImage comes out as -4, and the list checked next must not gain a
  // picture.
  EXPECT_EQ(Take(L"C:\\tpr\\a.jpg"), -4);
  EXPECT_EQ(ctrl->Video().list208.GetItemCount(), 0);
  EXPECT_EQ(Do(L"VM_ChangeCamera"), -1);  // nothing else to open: the camera stays closed
  // Closing with no camera open still answers 0.
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  EXPECT_NE(LogText().find(Gbk("TakeTPRPic error test，result:0")), std::string::npos);
}

TEST_F(InterfaceFamilies, TheDeviceCheckLoadsEachFamilysFolderAndSparesAnOpenCamera) {
  // Runs the device check over the items and returns the positions, as text, of those that passed.
  // With "3*1" and "1*1" and no "Document Scanner" listed, only position 1 is left.
  auto check = [&](std::vector<const wchar_t*> items) {
    VARIANT arg = ScriptArrayArgument(items);
    EXPECT_EQ(Do(L"VM_CheckDev_thread", {arg, Long(static_cast<LONG>(items.size()))}), 0);
    return g_passedIndexes;
  };
  EXPECT_EQ(check({L"1*1", L"3*1", L"4*1"}), (std::vector<std::wstring>{L"0", L"1", L"2"}));
  ScriptNext("Portrait;Other");
  EXPECT_EQ(check({L"3*1", L"1*1"}), (std::vector<std::wstring>{L"1"}));
  ASSERT_EQ(Open(1, 0, 7), 0);
  // While a camera is open neither item is reported as passed, not even "1*1", which passed in
  // both earlier checks.
  EXPECT_EQ(check({L"4*1", L"1*1"}), (std::vector<std::wstring>{}));
  EXPECT_EQ(Do(L"VM_CloseCamera"), 0);
  std::string log = LogText();
  EXPECT_NE(log.find("CheckTPRCam ok"), std::string::npos);
  EXPECT_NE(log.find("ERROR_TPR_OPENCAM"), std::string::npos);
  EXPECT_NE(log.find("camera 4 is not checked"), std::string::npos);
}

}  // namespace
}  // namespace velmora
