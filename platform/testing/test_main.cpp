// Test main shared by every test program: each run gets a fresh W32_ROOT
// (the folder behind C: and the other drives) and China Standard Time, so
// dated file names and local times are the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();

  std::string root;
  const char* keep = std::getenv("CK_KEEP_ROOT");
  if (!std::getenv("W32_ROOT") || !keep) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/w32rootXXXXXX";
    if (!mkdtemp(pattern.data())) return 2;
    root = pattern;
    setenv("W32_ROOT", root.c_str(), 1);
  }
  int rc = RUN_ALL_TESTS();
  if (!root.empty() && !keep) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return rc;
}
