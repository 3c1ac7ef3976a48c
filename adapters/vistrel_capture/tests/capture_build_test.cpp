// The capture build through its library, as a caller loads it, over the
// YuCapture stand-in's journal: a copy of both in a fresh folder per test.
#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>
#include <w32/fs.h>
#include <w32/path.h>
#include <w32/profile.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_copy.h"
#include "stand_in_script.h"
#include "vistrel_calls.h"

namespace {


const char kSecondCamera[] = "[camera]\nname = Portrait Camera\nformats = YUY2 320x240\n";

class CaptureBuild : public ::testing::Test {
 protected:
  void TearDown() override {
    if (c_.close) c_.close();
    lib_.reset();
    unsetenv("W32_VIRTUAL_CAMERAS");
    unsetenv("W32_DLL_PATH");
  }

  // Loads a copy in a fresh folder; without the capture library on request.
  void Load(bool withCaptureLibrary = true) {
    if (c_.close) c_.close();
    lib_.reset();
    folder_ = ck_test::MakeTempDir("kit") + "/camera3";
    if (withCaptureLibrary)
      adapter_test::CopyBuilt(folder_, {"camera3/libvistrel.so", "camera3/libYuCapture.so"});
    else
      adapter_test::CopyBuilt(folder_, {"camera3/libvistrel.so"});
    lib_ = std::make_unique<ck_test::Library>(folder_ + "/libvistrel.so");
    ASSERT_NO_FATAL_FAILURE(adapter_test::BindVistrel(*lib_, &c_));
  }
  void OpenAndWait(int index = 0) {
    ASSERT_EQ(c_.open(index, nullptr), 1);
    ASSERT_TRUE(ck_test::WaitFor([&] { return c_.size() > 0; }, 10000));
  }
  std::string Config() const { return folder_ + "/Config.ini"; }
  static std::string Documents() {
    char documents[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents), S_OK);
    return documents;
  }

  adapter_test::StandInScript script_{"YUCAPTURE_SCRIPT"};
  std::string folder_;
  std::unique_ptr<ck_test::Library> lib_;
  adapter_test::VistrelCalls c_;
};

TEST_F(CaptureBuild, IndexMapsOntoTheCaptureLibrarysDevices) {
  struct Case {
    const char* what;
    const char* extra;
    int name0Camera;  // which camera's name index 0 gives
    const char* opens;
  };
  const Case cases[] = {
      {"one device", "", 0, "camOpenDev 0 0 0 0 -> 0|camOpenDev 0 0 0 0 -> 0|camOpenDev 0 0 0 0 -> 0"},
      {"two devices", kSecondCamera, 1, "camOpenDev 1 0 0 0 -> 0|camOpenDev 0 0 0 0 -> 0|camOpenDev 0 0 0 0 -> 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    adapter_test::FilmRedOverBlue(c.extra);
    ASSERT_NO_FATAL_FAILURE(Load());
    script_.ClearJournal();
    EXPECT_STREQ(c_.deviceName(0), c.name0Camera == 0 ? "Document Scanner" : "Portrait Camera");
    for (int index : {0, 1, 2}) EXPECT_EQ(c_.open(index, nullptr), 1) << index;
    std::string opens;
    for (const std::string& line : script_.Lines("camOpenDev")) opens += (opens.empty() ? "" : "|") + line;
    EXPECT_EQ(opens, c.opens);
    // Every open closes both devices first.
    EXPECT_EQ(script_.Lines("camCloseDev").size(), 6u);
  }
}

TEST_F(CaptureBuild, FormatRecordsFollowTheLibrarysOrder) {
  adapter_test::FilmRedOverBlue();  // YUY2 640x480, MJPG 640x480, YUY2 320x240
  script_.Write("media_type_names = YUY2, ABCDEFGHIJKLMNOPQRST\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_EQ(c_.formats(0, nullptr), 3);
  FormatInfo records[3];
  std::memset(records, 0xEE, sizeof records);
  ASSERT_EQ(c_.formats(0, records), 3);
  const struct {
    const char* name;
    int width, height;
  } expected[] = {{"YUY2", 640, 480}, {"YUY2", 320, 240}, {"ABCDEFGHIJKLMNO", 640, 480}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(records[i].name, strnlen(records[i].name, 16)), expected[i].name) << i;
    EXPECT_EQ(records[i].width, expected[i].width) << i;
    EXPECT_EQ(records[i].height, expected[i].height) << i;
    // NUL-padded to the end of the name field.
    for (size_t b = std::strlen(expected[i].name); b < sizeof records[i].name; ++b)
      EXPECT_EQ(records[i].name[b], '\0') << i << " byte " << b;
  }
}

TEST_F(CaptureBuild, FormatCodeOfTheOpenedRecord) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  FormatInfo yuy2{"YUY2", 320, 240}, mjpg{"MJPG", 640, 480};
  struct Case {
    const FormatInfo* format;
    const char* line;
  } cases[] = {{&yuy2, "camOpenDev 0 1 320 240 -> 0"},
               {&mjpg, "camOpenDev 0 0 640 480 -> 0"},
               {nullptr, "camOpenDev 0 0 0 0 -> 0"}};
  for (const Case& c : cases) {
    script_.ClearJournal();
    EXPECT_EQ(c_.open(0, c.format), 1);
    std::vector<std::string> opens = script_.Lines("camOpenDev");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0], c.line);
  }
}

TEST_F(CaptureBuild, ConfigIsWrittenAtStartWhenMissingAndAtEveryOpen) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  auto value = [&](const char* key) { return GetPrivateProfileIntA("CFG", key, -1, Config().c_str()); };
  EXPECT_EQ(value("WIDTH"), 640u);
  EXPECT_EQ(value("HEIGHT"), 480u);
  EXPECT_EQ(value("SIZE"), 921600u);
  WritePrivateProfileStringA("CFG", "WIDTH", "1", Config().c_str());
  ASSERT_EQ(c_.open(0, nullptr), 1);
  EXPECT_EQ(value("WIDTH"), 640u);
  std::filesystem::remove(Config());
  ASSERT_EQ(c_.open(0, nullptr), 1);
  EXPECT_EQ(value("SIZE"), 921600u);
}

TEST_F(CaptureBuild, RotationModesByDegrees) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  const struct {
    int degrees;
    int mode;
  } cases[] = {{45, 0}, {90, 3}, {180, 2}, {270, 1}, {0, 0}, {-90, 0}};
  for (const auto& c : cases) {
    script_.ClearJournal();
    EXPECT_EQ(c_.rotate(c.degrees), 0) << c.degrees;
    EXPECT_EQ(script_.Lines("camSetImageRotateMode"),
              std::vector<std::string>{"camSetImageRotateMode 0 " + std::to_string(c.mode) + " -> 0"})
        << c.degrees;
  }
}

TEST_F(CaptureBuild, SavedFilesArePlacedAndCutOnlyInRotationModes) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenAndWait());
  c_.crop(10, 20, 100, 200);
  std::string documents = Documents();
  std::string absolute = ck_test::MakeTempDir("out") + "/turned.jpg";
  struct Case {
    const char* what;
    int degrees;
    std::string path;
    std::string savedAs;  // Windows form as the capture library is given it
    cv::Size size;
  } cases[] = {
      {"relative, no rotation", 0, "plain.jpg", documents + "\\plain.jpg", {640, 480}},
      {"relative, turned", 90, "turned.bmp", documents + "\\turned.bmp", {100, 200}},
      {"absolute, turned", 180, absolute, absolute, {100, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c_.rotate(c.degrees);
    script_.ClearJournal();
    ASSERT_EQ(c_.saveImage(c.path.c_str()), 1);
    std::vector<std::string> captures = script_.Lines("camCaptureImageFile");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_NE(captures[0].find(" " + c.savedAs + " -> 0"), std::string::npos) << captures[0];
    std::vector<std::string> cuts = script_.Lines("camCutImage");
    EXPECT_EQ(cuts.size(), c.degrees ? 1u : 0u);
    if (!cuts.empty()) {
      EXPECT_EQ(cuts[0], "camCutImage " + c.savedAs + " 10 20 110 220 -> 0");
    }
    cv::Mat saved = cv::imread(w32::ToHostPath(c.savedAs));
    EXPECT_EQ(saved.size(), c.size);
  }
}

TEST_F(CaptureBuild, PdfOfNoPagesStillAsksTheLibrary) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  std::string pdf = ck_test::MakeTempDir("out") + "/none.pdf";
  EXPECT_EQ(c_.saveToPdf(pdf.c_str(), 0, nullptr), 0);
  EXPECT_EQ(script_.Lines("camCombinePDF"), std::vector<std::string>{"camCombinePDF " + pdf + " 75 -> -1"});
  EXPECT_TRUE(script_.Lines("camAddFileToPDFList").empty());
}

TEST_F(CaptureBuild, PathsLongerThan259BytesAreRefused) {
  adapter_test::FilmRedOverBlue();
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(OpenAndWait());
  std::string dir = ck_test::MakeTempDir("out");
  std::string fits = dir + "/" + std::string(259 - dir.size() - 5, 'a') + ".jpg";
  std::string tooLong = dir + "/" + std::string(260 - dir.size() - 5, 'a') + ".jpg";
  ASSERT_EQ(fits.size(), 259u);
  EXPECT_EQ(c_.saveImage(tooLong.c_str()), 0);
  EXPECT_TRUE(script_.Lines("camCaptureImageFile").empty());
  EXPECT_EQ(c_.saveImage(fits.c_str()), 1);
  // A relative path that only grows too long below the documents folder.
  EXPECT_EQ(c_.saveImage(std::string(259, 'b').c_str()), 0);

  char slots[2][VISTREL_PATH_SLOT];
  std::strcpy(slots[0], fits.c_str());
  std::memset(slots[1], 'c', sizeof slots[1]);  // no terminator in its slot
  EXPECT_EQ(c_.saveToPdf((dir + "/a.pdf").c_str(), 2, slots), 0);
  EXPECT_EQ(c_.saveToPdf(tooLong.c_str(), 1, slots), 0);
  EXPECT_TRUE(script_.Lines("camAddFileToPDFList").empty());
  EXPECT_TRUE(script_.Lines("camCombinePDF").empty());
}

TEST_F(CaptureBuild, MissingCaptureLibraryAnswersMissing) {
  adapter_test::FilmRedOverBlue();
  // Another copy on the search path must not be taken instead.
  setenv("W32_DLL_PATH", (ck_test::BinDir() + "/camera3").c_str(), 1);
  testing::internal::CaptureStdout();
  ASSERT_NO_FATAL_FAILURE(Load(false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadLibrary failed\n");
  FormatInfo format{"YUY2", 640, 480};
  EXPECT_EQ(c_.listDevices(), 0);
  EXPECT_EQ(c_.deviceName(0), nullptr);
  EXPECT_EQ(c_.formats(0, nullptr), 0);
  EXPECT_EQ(c_.open(0, &format), 0);
  EXPECT_EQ(c_.colorMode(1), -99);
  EXPECT_EQ(c_.rotate(90), -99);
  EXPECT_EQ(c_.crop(1, 2, 3, 4), -99);
  EXPECT_EQ(c_.deskew(1), 0);
  EXPECT_EQ(c_.saveImage("/tmp/x.jpg"), 0);
  EXPECT_EQ(c_.size(), 0);
  EXPECT_EQ(c_.close(), 0);
  EXPECT_TRUE(script_.Lines().empty());
}

TEST_F(CaptureBuild, MissingEntryPointsAnswerMissing) {
  adapter_test::FilmRedOverBlue();
  script_.Write("missing = camGetDevCount, camSetImageColorStyle, camGetMediaTypeCount\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(c_.listDevices(), 0);
  EXPECT_EQ(c_.colorMode(2), -99);
  EXPECT_EQ(c_.formats(0, nullptr), 0);
  EXPECT_EQ(c_.deskew(1), 1);  // present entries still work
}

}  // namespace
