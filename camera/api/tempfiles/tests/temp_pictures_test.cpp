// Names of the library's temporary pictures and the clean-up that takes
// only this process's own.
#include "api/tempfiles/temp_pictures.h"

#include <w32/env.h>
#include <w32/fs.h>
#include <w32/path.h>

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace {

class TempFolder : public ::testing::Test {
 protected:
  // Points TEMP at a fresh folder, so the clean-up never sees the real one. MVTemp is not created
  // here; a test that needs it makes it itself. Widening byte by byte is enough for a plain ASCII
  // path.
  void SetUp() override {
    host_ = ck_test::MakeTempDir("temp");
    std::wstring wide(host_.begin(), host_.end());
    SetEnvironmentVariableW(L"TEMP", wide.c_str());
  }
  std::string Host(const std::wstring& windowsPath) {
    return w32::ToHostPath(std::wstring_view(windowsPath));
  }
  void Touch(const std::string& name) { std::ofstream(host_ + "/MVTemp/" + name) << "x"; }
  bool Exists(const std::string& name) {
    struct stat st;
    return stat((host_ + "/MVTemp/" + name).c_str(), &st) == 0;
  }
  std::string host_;
};

// The 400 names are made almost at once by one process, so time and process id mostly agree and
// the counter has to tell them apart.
TEST_F(TempFolder, NamesAreUniqueAcrossThreads) {
  std::vector<std::wstring> names(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread fills its own stretch, thread 2 the elements 200 to 299, so the vector needs
      // no lock.
      for (int i = 0; i < 100; ++i) names[static_cast<size_t>(t * 100 + i)] = mvcam::NewTempPicturePath(L"BarcodeTmp");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size());
  const std::wstring& one = names[0];
  EXPECT_EQ(one.find(mvcam::TempPictureFolder() + L"\\BarcodeTmp"), 0u);
  EXPECT_NE(one.find(L"_" + std::to_wstring(getpid()) + L"_"), std::wstring::npos);
  EXPECT_EQ(one.substr(one.size() - 4), L".jpg");
}

TEST_F(TempFolder, CleanUpTakesOnlyThisProcesssPictures) {
  EXPECT_EQ(mvcam::CleanUpTempPictures(), 0);  // no folder yet
  ASSERT_EQ(mkdir((host_ + "/MVTemp").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((host_ + "/MVTemp/keep").c_str(), 0755), 0);
  std::string pid = std::to_string(getpid());
  std::string mine[] = {"Base64Tmp20240501093012_" + pid + "_0.jpg",
                        "BarcodeTmp20240501093012_" + pid + "_17.jpg",
                        "FaceTmp20240501093012_" + pid + "_3.jpg"};
  // Each name breaks the pattern in one way: another process id, no process id or counter, no
  // known kind, and a time stamp of 4 digits instead of 14.
  std::string theirs[] = {"Base64Tmp20240501093012_" + std::to_string(getpid() + 1) + "_0.jpg",
                          "Base64Tmp20240501093012.jpg", "notes.txt",
                          "BarcodeTmp2024_" + pid + "_1.jpg"};
  for (const auto& n : mine) Touch(n);
  for (const auto& n : theirs) Touch(n);
  // A name from the real generator, so that the test notices when it and the clean-up's pattern
  // drift apart.
  std::string made = Host(mvcam::NewTempPicturePath(L"Base64Tmp"));
  std::ofstream(made) << "x";

  // The three handwritten names and the generated one.
  EXPECT_EQ(mvcam::CleanUpTempPictures(), 4);
  for (const auto& n : mine) EXPECT_FALSE(Exists(n)) << n;
  for (const auto& n : theirs) EXPECT_TRUE(Exists(n)) << n;
  EXPECT_TRUE(Exists("keep"));
  struct stat st;
  EXPECT_NE(stat(made.c_str(), &st), 0);
}

}  // namespace
