// The fingerprint bridge against the FingerRecognizer stand-in.
#include "api/finger/finger_lib.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace {

using mvcam::FingerLib;
using mvcam_test::CountLines;
using mvcam_test::HasLine;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

constexpr char kVar[] = "FINGERRECOGNIZER_SCRIPT";

// Answers -1 for a file that does not exist, which keeps it apart from an empty one.
long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::wstring Wide(const std::string& s) { return w32::Utf8ToWide(s); }

// Letter case does not matter, and with several dots the last one decides: "a.b.bin" is a bin
// file. A name without a dot has no kind.
TEST(FingerBridge, FileKinds) {
  EXPECT_EQ(mvcam::FingerFileKind(L"a.bmp"), 0);
  EXPECT_EQ(mvcam::FingerFileKind(L"C:\\x\\a.RAW"), 1);
  EXPECT_EQ(mvcam::FingerFileKind(L"a.b.bin"), 2);
  EXPECT_EQ(mvcam::FingerFileKind(L"a.jpg"), -1);
  EXPECT_EQ(mvcam::FingerFileKind(L"noextension"), -1);
}

// Capture and match share one holder, so both have to find it empty after the other's failure. The
// 3001 is the same for all three causes.
TEST(FingerBridge, BindingFailuresLeaveNoRecordSoTheNextCallBindsAgain) {
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
  } cases[] = {
      {"library missing", "", L"/nonexistent/"},
      {"entry point missing", "missing = FR_ExtractFeature", StandInFolder()},
      {"no engine", "init = 0", StandInFolder()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInScript script(kVar, c.script);
    std::unique_ptr<FingerLib> lib;
    float score = -1;
    std::wstring print = Wide(script.dir() + "/p.bmp");
    EXPECT_EQ(mvcam::FingerCapture(lib, c.folder, print.c_str()), err::kFingerNotReady);
    EXPECT_EQ(mvcam::FingerMatch(lib, c.folder, print.c_str(), print.c_str(), &score), err::kFingerNotReady);
    EXPECT_EQ(lib, nullptr);
    // Read before the successful binding below, which keeps its library loaded and would leave one
    // load without an unload.
    auto journal = script.Journal();
    EXPECT_EQ(CountLines(journal, "load"), CountLines(journal, "unload"))
        << "every failed binding unloads";
    // The library comes right: the next call binds.
    script.Write("");
    EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), print.c_str()), err::kOk);
    EXPECT_NE(lib, nullptr);
  }
}

TEST(FingerBridge, CaptureWritesTheFileInItsKind) {
  StandInScript script(kVar);
  std::unique_ptr<FingerLib> lib;
  std::string dir = script.dir();
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(dir + "/p.bmp").c_str()), err::kOk);
  // A bitmap carries headers besides the pixels, so it must be larger than the 73728 bytes that
  // the raw file has exactly.
  EXPECT_GT(SizeOf(dir + "/p.bmp"), 256 * 288);
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(dir + "/p.raw").c_str()), err::kOk);
  EXPECT_EQ(SizeOf(dir + "/p.raw"), 256 * 288);
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(dir + "/p.BIN").c_str()), err::kOk);
  EXPECT_GT(SizeOf(dir + "/p.BIN"), 0);
  auto journal = script.Journal();
  // The number after the path is the kind handed to the library, which shows that the extension
  // was translated, also for the upper-case .BIN.
  EXPECT_TRUE(HasLine(journal, "FR_CaptureFinger " + dir + "/p.raw 1 -> 0"));
  EXPECT_TRUE(HasLine(journal, "FR_CaptureFinger " + dir + "/p.BIN 2 -> 0"));

  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(dir + "/p.jpg").c_str()), err::kFingerBadFileKind);
  // The library stays bound; the changed script applies from the next call on. Its 7 reaches the
  // caller as 3003, and no file may be left behind.
  script.Write("capture = 7");
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(dir + "/q.bmp").c_str()), err::kFingerCaptureFailed);
  EXPECT_EQ(SizeOf(dir + "/q.bmp"), -1);
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), nullptr), err::kBadArgument);
  // The 300 letters alone pass the limit of 259 bytes, however short the script's folder is.
  std::string deep = dir + "/" + std::string(300, 'd') + ".bmp";
  EXPECT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(deep).c_str()), err::kFingerCaptureFailed)
      << "a path beyond the 260-byte buffer";
}

// Each case names the features of its two files, and the scores table gives the result for each
// pair. With F3, F1b against F2, F2b the pairs give 90 (F3, F2), 80 (F1b, F2) and 33 (F3, F2b), so
// 90 is expected.
TEST(FingerBridge, MatchTakesTheLargestScoreOfThePairsThatExist) {
  StandInScript script(kVar);
  std::string dir = script.dir();
  for (const char* name : {"a.bmp", "b.bmp", "c.raw", "d.bin", "e.jpg"}) std::ofstream(dir + "/" + name) << name;
  struct Case {
    const char* name;
    const char* features;
    const char* file1;
    const char* file2;
    float score;
  } cases[] = {
      {"first features only: score A", "feature.a.bmp = F1, NULL\nfeature.b.bmp = F2, NULL", "a.bmp", "b.bmp", 35.5f},
      {"empty second features count as none", "feature.a.bmp = F1\nfeature.b.bmp = F2", "a.bmp", "b.bmp", 35.5f},
      {"second feature of file 1: B", "feature.a.bmp = F1, F1b\nfeature.c.raw = F2, NULL", "a.bmp", "c.raw", 80.0f},
      {"second feature of file 2: C", "feature.a.bmp = F1, NULL\nfeature.d.bin = F2, F2b", "a.bmp", "d.bin", 61.0f},
      {"all three, A largest", "feature.a.bmp = F3, F1b\nfeature.b.bmp = F2, F2b", "a.bmp", "b.bmp", 90.0f},
      {"negative scores count as 0", "feature.a.bmp = N1, NULL\nfeature.b.bmp = N2, NULL", "a.bmp", "b.bmp", 0.0f},
  };
  // F1b against F2b has no line here, because two second features are never matched with each
  // other.
  const std::string scores =
      "match = F1, F2, 35.5\nmatch = F1b, F2, 80\nmatch = F1, F2b, 61\nmatch = F3, F2, 90\n"
      "match = F3, F2b, 33\nmatch = N1, N2, -4\n";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    script.Write(std::string(c.features) + "\n" + scores);
    // A new holder in each round, so each case binds under its own script.
    std::unique_ptr<FingerLib> lib;
    // Starting at -1 makes the case that expects 0 meaningful: the 0 must have been written by the
    // call.
    float score = -1;
    ASSERT_EQ(mvcam::FingerMatch(lib, StandInFolder(), Wide(dir + "/" + c.file1).c_str(),
                                 Wide(dir + "/" + c.file2).c_str(), &score),
              err::kOk);
    EXPECT_FLOAT_EQ(score, c.score);
  }
}

// Unlike capture, a match accepts an unknown extension, and whatever goes wrong inside the library
// comes back as the one code 3004.
TEST(FingerBridge, MatchKindsAndFailures) {
  StandInScript script(kVar);
  std::string dir = script.dir();
  std::ofstream(dir + "/x.jpg") << "picture";
  std::ofstream(dir + "/y.raw") << "raw";
  std::unique_ptr<FingerLib> lib;
  float score = -1;
  std::wstring x = Wide(dir + "/x.jpg"), y = Wide(dir + "/y.raw");
  ASSERT_EQ(mvcam::FingerMatch(lib, StandInFolder(), x.c_str(), x.c_str(), &score), err::kOk);
  EXPECT_FLOAT_EQ(score, 100.0f) << "the same file matches fully";
  auto journal = script.Journal();
  // Only the start of the line is compared, since rfind from position 0 finds nothing further in.
  // The 0 after the name is the picture kind.
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                          [](const std::string& l) { return l.rfind("FR_ExtractFeatureFromFile x.jpg 0 -> 0", 0) == 0; }))
      << "a .jpg file is matched as a picture";

  script.Write("match_result = 5");
  EXPECT_EQ(mvcam::FingerMatch(lib, StandInFolder(), x.c_str(), y.c_str(), &score), err::kFingerCompareFailed);
  script.Write("");
  // The file is never created. The bridge ignores the failed extraction, so the error shows only
  // when the empty feature is matched.
  std::wstring absent = Wide(dir + "/absent.bmp");
  EXPECT_EQ(mvcam::FingerMatch(lib, StandInFolder(), absent.c_str(), y.c_str(), &score), err::kFingerCompareFailed)
      << "no features: the match fails";
  // The holder is bound here, so -4 comes from the pointer checks.
  EXPECT_EQ(mvcam::FingerMatch(lib, StandInFolder(), x.c_str(), y.c_str(), nullptr), err::kBadArgument);
  EXPECT_EQ(mvcam::FingerMatch(lib, StandInFolder(), nullptr, y.c_str(), &score), err::kBadArgument);
}

TEST(FingerBridge, EngineReleasedAndLibraryUnloadedWithTheRecord) {
  StandInScript script(kVar);
  {
    // The inner block destroys the holder while the script is still alive, so the journal can be
    // read after the unload.
    std::unique_ptr<FingerLib> lib;
    ASSERT_EQ(mvcam::FingerCapture(lib, StandInFolder(), Wide(script.dir() + "/p.bmp").c_str()), err::kOk);
  }
  auto journal = script.Journal();
  // With fewer than two lines, the index size() - 2 below would wrap around.
  ASSERT_GE(journal.size(), 2u);
  // The engine must go first, while FR_Release is still loaded.
  EXPECT_EQ(journal[journal.size() - 2], "FR_Release");
  EXPECT_EQ(journal.back(), "unload");
}

}  // namespace
