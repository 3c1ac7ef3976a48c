// Two processes on one terminal that tdla32_sim serves over sockets: the
// reader lock keeps their exchanges apart, also when the two run as
// different users (a service and a desktop program), a client killed
// mid-exchange does not block the other, and photo reads at once do not
// mix. A terminal that a user may not open is told about.
#include <ck_test/child_process.h>
#include <ck_test/second_user.h>
#include <ck_test/test_env.h>

#include <sys/stat.h>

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

using ck_test::SecondUser;

class TwoProcesses : public ::testing::Test {
 protected:
  // `socketMode`: who may open the terminal (its socket's mode, as a
  // device node's); -1 keeps the simulator's own, or 0666 for two users.
  void StartTerminal(const std::string& script = "", bool twoUsers = false, int socketMode = -1) {
    dir_ = twoUsers ? SecondUser::SharedFolder("hid") : ck_test::MakeTempDir("hid");
    if (twoUsers) {
      // The machine-wide objects in a folder both users reach.
      setenv("W32_MACHINE_DIR", SecondUser::SharedFolder("machine").c_str(), 1);
      if (socketMode < 0) socketMode = 0666;
    }
    std::string scriptPath = dir_ + "/script.txt";
    std::ofstream(scriptPath) << script;
    setenv("W32_VIRTUAL_HID", dir_.c_str(), 1);
    sim_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        TDLA32_SIM, "--dir", dir_, "--script", scriptPath, "--journal", dir_ + "/journal.txt"});
    ASSERT_EQ(sim_->ReadLine(), "ready");
    if (socketMode >= 0) chmod((dir_ + "/tdla32-1.hid").c_str(), static_cast<mode_t>(socketMode));
  }
  static std::vector<std::string> ClientArgs(std::vector<std::string> args) {
    args.insert(args.begin(), {TDLA32_CLIENT, ck_test::BinDir() + "/libTDLA32.so"});
    return args;
  }
  std::unique_ptr<ChildProcess> Client(std::vector<std::string> args) {
    return std::make_unique<ChildProcess>(ClientArgs(std::move(args)));
  }
  // A client run by the second user, its standard error kept.
  std::unique_ptr<ChildProcess> SecondUserClient(std::vector<std::string> args) {
    return std::make_unique<ChildProcess>(ClientArgs(std::move(args)), SecondUser::As(), true);
  }
  void TearDown() override {
    if (sim_) sim_->Finish();
    unsetenv("W32_VIRTUAL_HID");
    unsetenv("W32_HID_TIMEOUT_MS");
    setenv("W32_MACHINE_DIR", machineDir_.c_str(), 1);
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
  const std::string machineDir_ = std::getenv("W32_MACHINE_DIR");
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

// A service and a desktop program of two users hammering one terminal:
// the reader lock is the machine's, so no answer reaches the other.
TEST_F(TwoProcesses, TwoUsersHammeringOneTerminalGetNoCrossedReplies) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  StartTerminal("", true);
  auto a = Client({"hammer", "300", "1"});
  auto b = SecondUserClient({"hammer", "300", "2"});
  std::string ra = a->ReadLine(), rb = b->ReadLine();
  EXPECT_EQ(ra, "ok");
  EXPECT_EQ(rb, "ok");
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0) << b->ReadStderr();
}

// While one user's exchange stalls, the other user's waits for the lock;
// the stalled one ends at the bound with -12 and lets it go.
TEST_F(TwoProcesses, AStalledExchangeOfOneUserHoldsTheOtherUntilTheBound) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  constexpr long long kBoundMs = 2000;
  setenv("W32_HID_TIMEOUT_MS", std::to_string(kBoundMs).c_str(), 1);
  StartTerminal("stall_writes = 1\n", true);
  auto a = Client({"timed-apdu"});
  std::string opened = a->ReadLine();
  ASSERT_EQ(opened.substr(0, 7), "opened ");
  const long long start = std::atoll(opened.c_str() + 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a's request is stalling
  auto b = SecondUserClient({"timed-hammer", "5", "3"});
  std::string ra = a->ReadLine();
  ASSERT_EQ(ra.substr(0, 4), "-12 ") << "the transport code after the bound";
  EXPECT_GE(std::atoll(ra.c_str() + 4) - start, kBoundMs - 100);
  std::string first = b->ReadLine();
  ASSERT_EQ(first.substr(0, 6), "first ");
  EXPECT_GE(std::atoll(first.c_str() + 6) - start, kBoundMs - 100)
      << "the second user's exchange ran while the first held the lock";
  EXPECT_EQ(b->ReadLine(), "ok");
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0) << b->ReadStderr();
}

// A user whom the terminal's mode keeps out sees no reader, as before, and
// is told which device could not be opened and why. Root passes every
// mode, so as root the client runs as the second user.
TEST_F(TwoProcesses, AUserWhoMayNotOpenTheTerminalIsToldWhy) {
  const bool asSecondUser = SecondUser::Unavailable().empty();
  StartTerminal("", asSecondUser, asSecondUser ? 0600 : 0000);
  auto client = asSecondUser ? SecondUserClient({"hammer", "1", "1"})
                             : std::make_unique<ChildProcess>(ClientArgs({"hammer", "1", "1"}),
                                                              ck_test::RunAs{geteuid(), getegid(), {}}, true);
  EXPECT_EQ(client->ReadLine(), "no reader -14");
  EXPECT_EQ(client->Finish(), 4);
  EXPECT_EQ(client->ReadStderr(),
            "TDLA32: cannot open " + dir_ + "/tdla32-1.hid (072f:90d5): permission denied\n");
}

}  // namespace
