// Test main shared by every test program: each run gets a fresh W32_ROOT
// (the folder behind C: and the other drives) and China Standard Time, so
// dated file names and local times are the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

// Set by ck_test(): where the deliverables are, and the test's own ENV
// entries. What the caller's environment already says wins.
extern "C" const char* const ck_test_env[];

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (const char* const* e = ck_test_env; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 0);
  }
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
