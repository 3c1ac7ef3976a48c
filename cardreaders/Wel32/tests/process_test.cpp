// Two processes and one terminal served by wel32_sim: the shared port
// table, a stored handle that another process cannot use, the terminal
// and a serial port held by one process at a time.
#include <ck_test/child_process.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ck_test::ChildProcess;

class Wel32TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("wel32");
    setenv("W32_VIRTUAL_HID", dir_.c_str(), 1);
    sim_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{WEL32_SIM, "--hid-dir", dir_, "--journal", dir_ + "/journal.txt"});
    std::string ready = sim_->ReadLine();
    ASSERT_EQ(ready.substr(0, 6), "ready ");
    ptyPath_ = ready.substr(6);
  }
  void TearDown() override {
    if (sim_) sim_->Finish();
    unsetenv("W32_VIRTUAL_HID");
  }
  std::unique_ptr<ChildProcess> Client(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {WEL32_CLIENT, ck_test::BinDir() + "/libWel32.so"});
    return std::make_unique<ChildProcess>(steps);
  }
  void Signal(const std::string& name) { std::ofstream(dir_ + "/" + name) << "go"; }
  std::string Flag(const std::string& name) { return dir_ + "/" + name; }

  std::string dir_, ptyPath_;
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

}  // namespace
