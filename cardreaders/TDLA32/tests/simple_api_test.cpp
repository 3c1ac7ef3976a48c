// The simplified single-reader API and its "./debug.qx" trace against the
// simulated terminal.
#include "tdla32_fixture.h"

#include <w32/text.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;

// Every test runs in a temporary directory of its own, because the library's trace goes to the
// working directory. SetUp changes into it and TearDown returns, so tests never read each other's
// debug.qx.
class SimpleApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The working directory belongs to the whole process, so the old one is kept for TearDown to
    // restore.
    oldDir_ = cwd;
    dir_ = ck_test::MakeTempDir("simple");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(oldDir_.c_str()), 0); }

  // Reads in binary so the GBK bytes and line ends arrive unchanged. A trace that was never
  // written gives an empty string.
  std::string Trace() {
    std::ifstream in(dir_ + "/debug.qx", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts the directory entries of /proc/self/fd, including ".", ".." and the descriptor that
  // opendir itself holds. Only the difference between two counts means something.
  static int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  }

  // Members are built in this order and destroyed in reverse: the terminal is plugged in before
  // the library loads and stays plugged until lib is gone.
  Plugged sim{1};
  ck_test::Library lib{ck_test::BinDir() + "/libTDLA32.so"};
  // These pointers are looked up through lib in their initialisers, so they have to be declared
  // after it.
  int (*SetPowerOffDelay)(int, int, int) = lib.Get<int (*)(int, int, int)>("SetPowerOffDelay");
  int (*ICCPowerOn)(int) = lib.Get<int (*)(int)>("ICCPowerOn");
  int (*ICCPowerOff)() = lib.Get<int (*)()>("ICCPowerOff");
  int (*ResetCard)(unsigned char*, int*) = lib.Get<int (*)(unsigned char*, int*)>("ResetCard");
  int (*Transmit)(const unsigned char*, int, unsigned char*, int*) =
      lib.Get<int (*)(const unsigned char*, int, unsigned char*, int*)>("Transmit");
  int (*Get_Password)(int, int) = lib.Get<int (*)(int, int)>("Get_Password");

 private:
  std::string oldDir_, dir_;
};

// A delay of 1 to 255 is accepted with 0, while 0 and 256 are refused with 1. An accepted delay
// changes the two bytes in front of the next APDU from 0C 00 to 9C and the delay, so 30 gives 9C
// 1E.
TEST_F(SimpleApi, PowerOffDelayRidesOnTheNextShortApdu) {
  ASSERT_EQ(ICCPowerOn(0), 0);
  unsigned char resp[400];
  int n = 0;
  const Bytes_ apdu{0x00, 0x84, 0x00, 0x00, 0x08};
  struct Case {
    int delay, result;
    uint8_t first, second;
  } cases[] = {{0, 1, 0x0C, 0x00}, {256, 1, 0x0C, 0x00}, {30, 0, 0x9C, 30}, {255, 0, 0x9C, 255}, {1, 0, 0x9C, 1}};
  // Each case transmits twice, which uses up its delay, so no case starts with a delay left by the
  // one before.
  for (const auto& c : cases) {
    EXPECT_EQ(SetPowerOffDelay(c.delay, 0, 0), c.result) << c.delay;
    sim[0].ClearJournal();
    ASSERT_EQ(Transmit(apdu.data(), 5, resp, &n), 0);
    ASSERT_EQ(Transmit(apdu.data(), 5, resp, &n), 0);
    auto q = sim[0].Requests();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].data[0], c.first) << c.delay;
    EXPECT_EQ(q[0].data[1], c.second) << c.delay;
    EXPECT_EQ(q[1].data[0], 0x0C) << "the delay is sent once";
  }
  // A chained APDU leaves the delay pending.
  SetPowerOffDelay(40, 0, 0);
  // Five header bytes and 30 data bytes make 35; with the two bytes in front that is 37, more than
  // one request report holds.
  Bytes_ longApdu{0x00, 0xD6, 0x00, 0x00, 30};
  longApdu.resize(35, 0x11);
  sim[0].ClearJournal();
  ASSERT_EQ(Transmit(longApdu.data(), 35, resp, &n), 0);
  ASSERT_EQ(Transmit(apdu.data(), 5, resp, &n), 0);
  auto q = sim[0].Requests();
  EXPECT_EQ(q[0].data[0], 0x0C);
  EXPECT_EQ(q[1].data[0], 0x9C);
  EXPECT_EQ(ICCPowerOff(), 0);
  EXPECT_EQ(Get_Password(1, 2), 0);
}

// A status of 61 10 must lead to a GET RESPONSE for 0x10 bytes, and 6C 08 to the same APDU again
// with its last byte set to 08. The caller sees only the final answer, never the intermediate
// status.
TEST_F(SimpleApi, TransmitFollowsGetResponseAndLeCorrection) {
  ASSERT_EQ(ICCPowerOn(0), 0);
  sim[0].Edit([](Script& s) {
    s.apduAnswers = {
        {{0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00}, {0x61, 0x10}},
        {{0x00, 0xC0, 0x00, 0x00, 0x10}, {0x6F, 0x01, 0x90, 0x00}},
        {{0x00, 0xB0, 0x00, 0x00, 0x00}, {0x6C, 0x08}},
        {{0x00, 0xB0, 0x00, 0x00, 0x08}, {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00}},
        {{0x00, 0xB2, 0x01, 0x0C, 0x00}, {0x90}},
        {{0x00, 0xB2, 0x02, 0x0C, 0x00}, Bytes_(299, 0x55)},
    };
    // The APDU 00 B2 03 0C 00 has no entry in the table above and depends on this setting for an
    // answer that must be refused as too long.
    s.answerLength = 300;
  });
  // In the "61 10" case the caller passes 8 bytes but 7 reach the card: the trailing 00 after the
  // two data bytes is dropped. An answer of 299 bytes still passes, a lone status byte gives -4,
  // and an APDU of 301 bytes is refused before anything is sent.
  struct Case {
    const char* what;
    Bytes_ apdu;
    int result;
    Bytes_ response;
    std::vector<Bytes_> sent;  // the APDUs that went to the card
  } cases[] = {
      {"61 10",
       {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00, 0x00},
       0,
       {0x6F, 0x01, 0x90, 0x00},
       {{0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00}, {0x00, 0xC0, 0x00, 0x00, 0x10}}},
      {"6C 08",
       {0x00, 0xB0, 0x00, 0x00, 0x00},
       0,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x90, 0x00},
       {{0x00, 0xB0, 0x00, 0x00, 0x00}, {0x00, 0xB0, 0x00, 0x00, 0x08}}},
      {"single byte", {0x00, 0xB2, 0x01, 0x0C, 0x00}, -4, {}, {{0x00, 0xB2, 0x01, 0x0C, 0x00}}},
      {"response of 299", {0x00, 0xB2, 0x02, 0x0C, 0x00}, 0, Bytes_(299, 0x55), {{0x00, 0xB2, 0x02, 0x0C, 0x00}}},
      {"response over 300", {0x00, 0xB2, 0x03, 0x0C, 0x00}, -4, {}, {{0x00, 0xB2, 0x03, 0x0C, 0x00}}},
      {"APDU over 300", Bytes_(301, 0x00), -4, {}, {}},
  };
  for (const auto& c : cases) {
    sim[0].ClearJournal();
    unsigned char resp[400];
    // Starts at a length no case expects, so a successful call that forgets to set it fails the
    // size check.
    int n = -7;
    EXPECT_EQ(Transmit(c.apdu.data(), static_cast<int>(c.apdu.size()), resp, &n), c.result) << c.what;
    // After a failure only the return code is checked; the response buffer and its length are left
    // out of the comparison.
    if (c.result == 0) {
      ASSERT_EQ(n, static_cast<int>(c.response.size())) << c.what;
      EXPECT_EQ(Bytes_(resp, resp + n), c.response) << c.what;
    }
    std::vector<Bytes_> sent;
    // The first two bytes of each request are the power-off prefix, not part of the APDU, so they
    // are skipped.
    for (const auto& q : sim[0].Requests()) sent.emplace_back(q.data.begin() + 2, q.data.end());
    EXPECT_EQ(sent, c.sent) << c.what;
  }
}

// The trace must show the VERIFY header 0020000103 in the clear but its three PIN bytes as six
// asterisks, while the data of a SELECT stays readable. The ATR line is the hex of the 12 bytes
// that ResetCard reports.
TEST_F(SimpleApi, ResetCardTracesInGbkAndMasksPins) {
  sim[0].Edit([](Script& s) { s.apduAnswers = {{{0x00, 0x20, 0x00, 0x01, 0x03, 0x12, 0x34, 0x56}, {0x90, 0x00}}}; });
  unsigned char atr[64];
  int n = 0;
  ASSERT_EQ(ResetCard(atr, &n), 0);
  EXPECT_EQ(n, 12);
  unsigned char resp[300];
  const Bytes_ verify{0x00, 0x20, 0x00, 0x01, 0x03, 0x12, 0x34, 0x56};
  ASSERT_EQ(Transmit(verify.data(), 8, resp, &n), 0);
  const Bytes_ select{0x00, 0xA4, 0x00, 0x00, 0x02, 0x12, 0x34};
  ASSERT_EQ(Transmit(select.data(), 7, resp, &n), 0);
  std::string trace = Trace();
  // The trace is GBK and the literals here are UTF-8, so they are converted before the search.
  EXPECT_NE(trace.find("-->" + Gbk("上电") + "\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-->3B680000112233445566778\x38\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-->" + Gbk("发送：") + "\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("-->0020000103******\n"), std::string::npos) << trace;
  // The SELECT above also carries 12 34, but never 12 34 56, so a match here could only come from
  // the PIN.
  EXPECT_EQ(trace.find("123456"), std::string::npos) << "a PIN in the clear";
  EXPECT_NE(trace.find("-->00A4000002123\x34\n"), std::string::npos) << trace;
}

TEST_F(SimpleApi, RepeatedResetsKeepOneHandle) {
  unsigned char atr[64];
  int n = 0;
  ASSERT_EQ(ResetCard(atr, &n), 0);
  // The baseline is taken after the first reset, when the reader handle and whatever is made only
  // once already exist. From then on neither ResetCard nor ICCPowerOn may add a descriptor.
  const int before = OpenDescriptors();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ResetCard(atr, &n), 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(ICCPowerOn(0), 0);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ICCPowerOff(), 0);
}

TEST_F(SimpleApi, FailuresWithoutAReader) {
  // The terminal goes before the first call into the library, so no handle from an earlier
  // power-on exists. Opening then gives -11, while Transmit and ICCPowerOff report codes of their
  // own, -4 and -12.
  sim.Unplug(0);
  unsigned char atr[64], resp[64];
  int n = 0;
  EXPECT_EQ(ICCPowerOn(0), -11);
  EXPECT_EQ(ResetCard(atr, &n), -11);
  const Bytes_ apdu{0x00, 0x84, 0x00, 0x00, 0x08};
  EXPECT_EQ(Transmit(apdu.data(), 5, resp, &n), -4);
  EXPECT_EQ(ICCPowerOff(), -12);
}

// With the reader present but no ATR the result is -2, which keeps a missing card apart from the
// -11 of a missing reader.
TEST_F(SimpleApi, ResetWithoutCardGivesMinusTwo) {
  sim[0].Edit([](Script& s) { s.contactAtr.clear(); });
  unsigned char atr[64];
  int n = 0;
  EXPECT_EQ(ResetCard(atr, &n), -2);
}

// The first reply byte is the signed length of track 2, whose data starts at byte 2; track 3
// follows, without the last byte of the reply. In "fixture" 10 bytes less 2, less 5, less 1 leave
// 2 for track 3. The last byte of track 2 comes back as 00, though its length still counts it.
TEST_F(SimpleApi, StripeTracksTwoAndThree) {
  auto get = lib.Get<int (*)(int, int, int, char*, int*, char*, int*)>("Get_CardNO2_MagCard");
  struct Case {
    const char* what;
    Bytes_ reply;
    int result, n2, n3;
    Bytes_ track2, track3;
  } cases[] = {
      {"fixture", {0x05, 0x00, 0x3B, 0x31, 0x32, 0x33, 0x3F, 0x41, 0x42, 0xC3}, 0, 5, 2,
       {0x3B, 0x31, 0x32, 0x33, 0x00}, {0x41, 0x42}},
      {"no track 2", {0x00, 0x00, 0x41}, 0, 0, -7, {}, {}},
      {"negative track 2", {0xF0, 0x00, 0x41}, 0, -16, -7, {}, {}},
      {"track 2 past the reply", {0x09, 0x00, 0x3B, 0x31}, -1, -7, -7, {}, {}},
      {"negative track 3", {0x03, 0x00, 0x3B, 0x31, 0x32}, -1, -7, -7, {}, {}},
      {"empty reply", {}, -1, -7, -7, {}, {}},
  };
  for (const auto& c : cases) {
    sim[0].Edit([&](Script& s) { s.stripe = c.reply; });
    sim[0].ClearJournal();
    char t2[64], t3[64];
    // A length still at -7 after the call shows that the library did not write it, which several
    // cases expect.
    int n2 = -7, n3 = -7;
    EXPECT_EQ(get(3, 0, 0, t2, &n2, t3, &n3), c.result) << c.what;
    EXPECT_EQ(n2, c.n2) << c.what;
    EXPECT_EQ(n3, c.n3) << c.what;
    // Only as many bytes as the case lists are compared, so the uninitialised buffers are not read
    // where no track is expected.
    EXPECT_EQ(Bytes_(t2, t2 + c.track2.size()), c.track2) << c.what;
    EXPECT_EQ(Bytes_(t3, t3 + c.track3.size()), c.track3) << c.what;
    auto q = sim[0].Requests();
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q[0].command, 0x7C);
    EXPECT_EQ(q[0].data, Bytes_{0x00});
    // A successful call must end with a request carrying 01; after a failure the last request is
    // not checked.
    if (c.result == 0) EXPECT_EQ(q.back().data, Bytes_{0x01}) << c.what;
  }
  // Each call closes its own handle.
  const int before = OpenDescriptors();
  char t2[64], t3[64];
  int n2, n3;
  // A one-byte reply is too short to hold track data, and the results of the calls are ignored:
  // only the descriptor count matters here.
  sim[0].Edit([](Script& s) { s.stripe = {0x00}; });
  for (int i = 0; i < 5; ++i) get(3, 0, 0, t2, &n2, t3, &n3);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SimpleApi, DisplayGoesToTheLastOpenedReader) {
  auto show = lib.Get<int (*)(const char*)>("ICC_Reader_DispInfo");
  EXPECT_EQ(show("x"), 0);  // no reader yet: nothing sent, still 0
  EXPECT_TRUE(sim[0].Requests().empty());
  ASSERT_EQ(ICCPowerOn(0), 0);
  // Powering on sends requests of its own, so they are cleared before the display requests are
  // counted.
  sim[0].ClearJournal();
  EXPECT_EQ(show("Welcome"), 0);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].command, 0x6A);
  EXPECT_EQ(q[1].command, 0x69);
  // The text travels after the bytes 1 and 0, without its terminator.
  EXPECT_EQ(q[1].data, (Bytes_{1, 0, 'W', 'e', 'l', 'c', 'o', 'm', 'e'}));
}

}  // namespace
