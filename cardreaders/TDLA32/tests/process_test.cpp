// Two processes on one terminal that tdla32_sim serves over sockets: the
// reader lock keeps their exchanges apart, a client killed mid-exchange
// does not block the other, and photo reads at once do not mix.
#include <ck_test/child_process.h>
#include <ck_test/test_env.h>

#include <w32/sync.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using ck_test::ChildProcess;

class TwoProcesses : public ::testing::Test {
 protected:
  void StartTerminal(const std::string& script = "") {
    dir_ = ck_test::MakeTempDir("hid");
    std::string scriptPath = dir_ + "/script.txt";
    std::ofstream(scriptPath) << script;
    setenv("W32_VIRTUAL_HID", dir_.c_str(), 1);
    sim_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        TDLA32_SIM, "--dir", dir_, "--script", scriptPath, "--journal", dir_ + "/journal.txt"});
    ASSERT_EQ(sim_->ReadLine(), "ready");
  }
  std::unique_ptr<ChildProcess> Client(std::vector<std::string> args) {
    args.insert(args.begin(), {TDLA32_CLIENT, ck_test::BinDir() + "/libTDLA32.so"});
    return std::make_unique<ChildProcess>(args);
  }
  void TearDown() override {
    if (sim_) sim_->Finish();
    unsetenv("W32_VIRTUAL_HID");
  }
  // The terminal's journal holds a request opening a PIN entry (0x6C).
  bool JournalHasPinStart() const {
    std::ifstream journal(dir_ + "/journal.txt");
    std::string line;
    while (std::getline(journal, line))
      if (line.size() > 20 && line[0] == '>' && line.substr(20, 2) == "6C") return true;
    return false;
  }
  std::string dir_;
  std::unique_ptr<ChildProcess> sim_;
};

TEST_F(TwoProcesses, HammeringExchangesGetNoCrossedReplies) {
  StartTerminal();
  auto a = Client({"hammer", "150", "1"});
  auto b = Client({"hammer", "150", "2"});
  std::string ra = a->ReadLine(), rb = b->ReadLine();
  EXPECT_EQ(ra, "ok");
  EXPECT_EQ(rb, "ok");
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0);
}

TEST_F(TwoProcesses, OneKilledMidExchangeDoesNotBlockTheOther) {
  StartTerminal("stall_writes = 1\n");
  auto a = Client({"stall"});
  ASSERT_EQ(a->ReadLine(), "opened");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  a->Kill();
  auto before = GetTickCount();
  auto b = Client({"hammer", "5", "3"});
  EXPECT_EQ(b->ReadLine(), "ok");
  EXPECT_EQ(b->Finish(), 0);
  EXPECT_LT(GetTickCount() - before, 4000u) << "the dead holder's lock came back at once";
}

TEST_F(TwoProcesses, TwoReadingIdCardsAtOnceEachGetTheirOwnPhoto) {
  StartTerminal("photo_seed = 4\n");
  auto a = Client({"photo", "4"});
  auto b = Client({"photo", "4"});
  std::string ra = a->ReadLine(), rb = b->ReadLine();
  EXPECT_EQ(ra.substr(0, 3), "ok ");
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0);
}

TEST_F(TwoProcesses, APinEntryPollsWhileTheOtherReadsVersions) {
  StartTerminal("pin_start_status = 32\npin_empty_polls = 8\n");
  auto a = Client({"pin", "10"});
  // The version reads start once the entry has: on a loaded machine the
  // second client could otherwise be done before the first one begins.
  for (int i = 0; i < 500 && !JournalHasPinStart(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto b = Client({"version", "60"});
  std::string ra = a->ReadLine(), rb = b->ReadLine();
  EXPECT_EQ(ra, "pin 1234");
  EXPECT_EQ(rb, "ok");
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0);
  // The version requests went out between the polls.
  std::ifstream journal(dir_ + "/journal.txt");
  std::string line;
  int requestsAfterStart = 0;
  bool started = false;
  while (std::getline(journal, line)) {
    if (line.size() > 20 && line[0] == '>' && line.substr(20, 2) == "6C") started = true;
    else if (started && line[0] == '>') ++requestsAfterStart;
  }
  EXPECT_GT(requestsAfterStart, 0);
}

}  // namespace
