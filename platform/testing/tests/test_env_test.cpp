/*
 * Checks that the test program's main prepared the environment and folders before the tests ran.
 */
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(TestEnv, ProgramEnvironmentAndFoldersAreSet) {
  EXPECT_STREQ(std::getenv("CK_PROBE_A"), "one");
  // Only the first '=' splits a pair, so the value keeps its own.
  EXPECT_STREQ(std::getenv("CK_PROBE_B"), "two=2");
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Shanghai");
  EXPECT_TRUE(std::filesystem::is_directory(ck_test::BinDir()));
  EXPECT_TRUE(std::filesystem::is_directory(ck_test::RootDir()));
  EXPECT_TRUE(std::filesystem::exists(ck_test::SourceDir() + "/CMakeLists.txt"));
}
