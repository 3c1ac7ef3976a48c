// Two processes and one terminal served by wel32_sim: the shared port
// table, a stored handle that another process cannot use, the terminal
// and a serial port held by one process at a time, also when the two run
// as different users.
#include <ck_test/child_process.h>
#include <ck_test/second_user.h>
#include <ck_test/test_env.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ck_test::ChildProcess;

using ck_test::SecondUser;

class Wel32TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }
  // `twoUsers`: the terminal, the flags and the machine-wide objects in
  // folders both users reach.
  void Start(bool twoUsers) {
    if (sim_) sim_->Finish();
    dir_ = twoUsers ? SecondUser::SharedFolder("wel32") : ck_test::MakeTempDir("wel32");
    if (twoUsers) setenv("W32_MACHINE_DIR", SecondUser::SharedFolder("machine").c_str(), 1);
    setenv("W32_VIRTUAL_HID", dir_.c_str(), 1);
    sim_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{WEL32_SIM, "--hid-dir", dir_, "--journal", dir_ + "/journal.txt"});
    std::string ready = sim_->ReadLine();
    ASSERT_EQ(ready.substr(0, 6), "ready ");
    ptyPath_ = ready.substr(6);
    if (twoUsers) {
      chmod((dir_ + "/wel32.hid").c_str(), 0666);
      chmod(ptyPath_.c_str(), 0666);
    }
  }
  void TearDown() override {
    if (sim_) sim_->Finish();
    unsetenv("W32_VIRTUAL_HID");
    setenv("W32_MACHINE_DIR", machineDir_.c_str(), 1);
  }
  static std::vector<std::string> ClientArgs(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {WEL32_CLIENT, ck_test::BinDir() + "/libWel32.so"});
    return steps;
  }
  std::unique_ptr<ChildProcess> Client(std::vector<std::string> steps) {
    return std::make_unique<ChildProcess>(ClientArgs(std::move(steps)));
  }
  // A client run by the second user, its standard error kept.
  std::unique_ptr<ChildProcess> SecondUserClient(std::vector<std::string> steps) {
    return std::make_unique<ChildProcess>(ClientArgs(std::move(steps)), SecondUser::As(), true);
  }
  void Signal(const std::string& name) { std::ofstream(dir_ + "/" + name) << "go"; }
  std::string Flag(const std::string& name) { return dir_ + "/" + name; }

  std::string dir_, ptyPath_;
  const std::string machineDir_ = std::getenv("W32_MACHINE_DIR");
  std::unique_ptr<ChildProcess> sim_;
};

TEST_F(Wel32TwoProcesses, LoadersStartingTogetherSetTheTableUpOnce) {
  auto a = Client({"open", "AUTO", "hold"});
  auto b = Client({"wait", Flag("opened"), "close", "180"});
  ASSERT_EQ(a->ReadLine(), "open 0 180");
  Signal("opened");
  // B sees A's handle in the table (a second set-up would have wiped it),
  // and its probe fails in B.
  EXPECT_EQ(b->ReadLine(), "close -8");
  EXPECT_EQ(b->Finish(), 0);
  EXPECT_EQ(a->Finish(), 0);
}

TEST_F(Wel32TwoProcesses, TheTerminalIsOneProcessesAtATime) {
  auto a = Client({"open", "AUTO", "wait", Flag("b-tried"), "close", "last"});
  ASSERT_EQ(a->ReadLine(), "open 0 180");
  auto b = Client({"open", "AUTO", "wait", Flag("a-closed"), "open", "AUTO"});
  EXPECT_EQ(b->ReadLine(), "open -8 -1") << "A's stored handle fails B's probe; the terminal is A's";
  Signal("b-tried");
  EXPECT_EQ(a->ReadLine(), "close -10") << "B cleared the slot of A's handle";
  EXPECT_EQ(a->Finish(), 0);
  Signal("a-closed");
  EXPECT_EQ(b->ReadLine(), "open 0 180");
  EXPECT_EQ(b->Finish(), 0);
}

TEST_F(Wel32TwoProcesses, ASerialPortHeldByOneProcessFailsTheOther) {
  auto a = Client({"comm", ptyPath_, "wait", Flag("b-tried"), "exit"});
  std::string opened = a->ReadLine();
  ASSERT_EQ(opened.substr(0, 5), "comm ");
  EXPECT_GT(std::atoi(opened.c_str() + 5), 0);
  auto b = Client({"comm", ptyPath_});
  EXPECT_EQ(b->ReadLine(), "comm -1");
  EXPECT_EQ(b->Finish(), 0);
  Signal("b-tried");
  EXPECT_EQ(a->ReadLine(), "exit 0");
  EXPECT_EQ(a->Finish(), 0);
}

// A service and a desktop program of two users: the port table is the
// machine's (the second user finds the first one's handle and clears it),
// the unshared terminal is one user's at a time (-8 for the other, told
// why on standard error), and so is a serial port.
TEST_F(Wel32TwoProcesses, TwoUsersShareThePortTableAndTakeTheTerminalInTurn) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  Start(true);
  auto a = Client({"open", "AUTO", "wait", Flag("b-tried"), "close", "last"});
  ASSERT_EQ(a->ReadLine(), "open 0 180");
  auto b = SecondUserClient({"open", "AUTO", "wait", Flag("a-closed"), "open", "AUTO"});
  EXPECT_EQ(b->ReadLine(), "open -8 -1") << "A's stored handle fails B's probe; the terminal is A's";
  Signal("b-tried");
  EXPECT_EQ(a->ReadLine(), "close -10") << "B, another user, cleared the slot of A's handle";
  EXPECT_EQ(a->Finish(), 0);
  Signal("a-closed");
  EXPECT_EQ(b->ReadLine(), "open 0 180");
  EXPECT_EQ(b->Finish(), 0);
  EXPECT_EQ(b->ReadStderr(),
            "Wel32: cannot open " + dir_ + "/wel32.hid (0471:7003): busy (opened elsewhere without sharing)\n");

  auto c = Client({"comm", ptyPath_, "wait", Flag("d-tried"), "exit"});
  std::string opened = c->ReadLine();
  ASSERT_EQ(opened.substr(0, 5), "comm ");
  EXPECT_GT(std::atoi(opened.c_str() + 5), 0);
  auto d = SecondUserClient({"comm", ptyPath_});
  EXPECT_EQ(d->ReadLine(), "comm -1");
  EXPECT_EQ(d->Finish(), 0);
  Signal("d-tried");
  EXPECT_EQ(c->ReadLine(), "exit 0");
  EXPECT_EQ(c->Finish(), 0);
}

}  // namespace
