// The liveness library bridge against the LivingReg stand-in and its model.
#include "api/frame/error_codes.h"
#include "api/liveness/living_reg_lib.h"
#include "api/outside/tests/standin_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using mvcam::LivingRegLib;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

constexpr char kVar[] = "LIVINGREG_SCRIPT";

// The search starts and ends at position 0, so this is a starts-with test; an empty journal gives
// false.
bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(LivingRegBridge, Binding) {
  // The library alone, without its model beside it.
  std::string bare = ck_test::MakeTempDir("bare");
  // With the library present and the model absent, binding gets past loading and fails at opening
  // the system, with -10.
  std::filesystem::copy_file(ck_test::BinDir() + "/libLivingReg.so", bare + "/libLivingReg.so");
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
    int code;
  } cases[] = {
      {"library missing", "", L"/nonexistent/", err::kFaceEngineLibrary},
      {"system does not open", "init = 0", StandInFolder(), -10},
      {"model missing", "", w32::Utf8ToWide(bare), -10},
      {"ready", "", StandInFolder(), err::kOk},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInScript script(kVar, c.script);
    std::unique_ptr<LivingRegLib> lib;
    EXPECT_EQ(mvcam::BindLivingReg(lib, c.folder), c.code);
    EXPECT_EQ(lib != nullptr, c.code == err::kOk);
    // Released before the journal is read, so that the closing entries are in it.
    lib.reset();
    auto journal = script.Journal();
    if (c.code == err::kOk) {
      EXPECT_TRUE(Contains(journal, "InitializeSystem " + ck_test::BinDir() + "/lr_res_network_0.1.dat -> system"));
      // The system must be closed before the library is unloaded, hence the entry just before the
      // last.
      EXPECT_EQ(journal[journal.size() - 2], "ReleaseSystem");
    }
    // The row with no library loads nothing, so it has no unload to look for.
    if (!journal.empty() && c.code != err::kFaceEngineLibrary) {
      EXPECT_EQ(journal.back(), "unload");
    }
  }
}

// A missing scorer does not fail the bind: the code is kOk and the object exists. The script
// offers -3, so a score of 0 shows that it did not come from the library.
TEST(LivingRegBridge, WithoutItsScorerTheLibraryGoesAndScoresAreZero) {
  StandInScript script(kVar, "missing = EyeBlinkIdentify\nscores = -3");
  std::unique_ptr<LivingRegLib> lib;
  EXPECT_EQ(mvcam::BindLivingReg(lib, StandInFolder()), err::kOk);
  ASSERT_NE(lib, nullptr);
  cv::Mat face(200, 200, CV_8UC3, cv::Scalar::all(90));
  EXPECT_EQ(lib->EyeScore(face, 40, 50, 80, 80), 0.0f);
  // The object is still alive here, so the unload in the journal cannot come from its destructor.
  auto journal = script.Journal();
  EXPECT_EQ(journal.back(), "unload");
  EXPECT_FALSE(Contains(journal, "InitializeSystem")) << "nothing is opened in an unloaded library";
}

TEST(LivingRegBridge, EyeScores) {
  StandInScript script(kVar, "scores = 1.5, -2.5");
  std::unique_ptr<LivingRegLib> lib;
  ASSERT_EQ(mvcam::BindLivingReg(lib, StandInFolder()), err::kOk);
  cv::Mat face(200, 200, CV_8UC3, cv::Scalar::all(90));
  // The scripted scores come back one per call, in their order.
  EXPECT_FLOAT_EQ(lib->EyeScore(face, 40, 50, 80, 80), 1.5f);
  EXPECT_FLOAT_EQ(lib->EyeScore(face, 40, 50, 80, 80), -2.5f);
  EXPECT_FLOAT_EQ(lib->EyeScore(face, 40, 50, 80, 80), -2.5f) << "no eye in a flat picture: the model's closed score";
  EXPECT_FLOAT_EQ(lib->EyeScore(cv::Mat(), 0, 0, 1, 1), 0.0f);
  // The journal holds the picture size, the four numbers as passed and the score to two decimals,
  // so 1.5 reads 1.50.
  EXPECT_TRUE(Contains(script.Journal(), "EyeBlinkIdentify 200x200 [40 50 80 80] -> 1.50"));
}

}  // namespace
