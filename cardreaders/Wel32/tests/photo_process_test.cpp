// Two processes exporting ID card photos at once from the same current
// folder: each gets its own card's picture every time.
#include <ck_test/child_process.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

TEST(Wel32PhotoProcesses, EachGetsItsOwnPicture) {
  std::string dir = ck_test::MakeTempDir("photos");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::string lib = ck_test::BinDir() + "/libWel32.so";
  ck_test::ChildProcess a({WEL32_PHOTO_CLIENT, lib, "3", "40"});
  ck_test::ChildProcess b({WEL32_PHOTO_CLIENT, lib, "7", "40"});
  EXPECT_EQ(a.ReadLine(), "ok 40");
  EXPECT_EQ(b.ReadLine(), "ok 40");
  EXPECT_EQ(a.Finish(), 0);
  EXPECT_EQ(b.Finish(), 0);
}

}  // namespace
