// A caller that opens camera3 or camera4, captures and returns from main
// without closing the camera or unloading the library exits cleanly.
#include <ck_test/child_process.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "vistrel_calls.h"

namespace {

TEST(VistrelExit, ACallerReturningFromMainLeavesCleanly) {
  adapter_test::FilmRedOverBlue();
  for (const char* build : {"camera3", "camera4"}) {
    for (const char* camera : {"open", "closed"}) {
      SCOPED_TRACE(std::string(build) + ", camera " + camera);
      const std::string picture = ck_test::MakeTempDir("exit") + "/picture.jpg";
      ck_test::ChildProcess caller({VISTREL_EXIT_CALLER, ck_test::BinDir() + "/" + build + "/libvistrel.so", picture, camera});
      EXPECT_EQ(caller.ReadLine(), "captured");
      EXPECT_EQ(caller.Finish(), 0) << "a signal at exit reads as -1";
      struct stat st;
      EXPECT_EQ(stat(picture.c_str(), &st), 0);
    }
  }
}

}  // namespace
