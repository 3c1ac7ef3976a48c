// The library's timed behaviour with its clock replaced: no test waits a
// minute.
#include "exports.h"
#include "fake_pacer.h"
#include "tdla32_fixture.h"

namespace {

using namespace tdla32test;

class Timed : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = ICC_Reader_Open("USB1");
    ASSERT_GT(handle, 0);
    sim[0].ClearJournal();
  }
  void TearDown() override { ICC_Reader_Close(handle); }
  Plugged sim{1};
  int handle = 0;
};

TEST_F(Timed, ASilentTerminalIsPolled300TimesThenCancelledOnce) {
  FakePacer pacer;
  sim[0].Edit([](tdla32sim::Script& s) { s.slowPolls = -1; });
  unsigned char apdu[] = {0x00, 0x88, 0x00, 0x00, 0x10};
  unsigned char response[64];
  EXPECT_EQ(PICC_Reader_ApplicationLong(handle, 5, apdu, response), 0);
  EXPECT_EQ(pacer.pauses.size(), 300u);
  EXPECT_EQ(pacer.pauses.front(), 200u);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].command, 0x86);
  EXPECT_EQ(q[1].command, 0xB3);
  EXPECT_EQ(q[1].data, std::vector<uint8_t>{0x01});
  // 300 polls, and the one reply of the cancel.
  EXPECT_EQ(sim[0].ReplyReports(), 301u);
}

TEST_F(Timed, AnEndlessExtensionEndsAtMinusOneAndLeavesNothingPending) {
  FakePacer pacer(1000);  // every reading of the clock is a second later
  sim[0].Edit([](tdla32sim::Script& s) { s.wtxRounds = -1; });
  unsigned char apdu[] = {0x00, 0x84, 0x00, 0x00, 0x08};
  unsigned char response[64];
  EXPECT_EQ(PICC_Reader_Application(handle, 5, apdu, response), -1);
  size_t asked = sim[0].Requests().size();
  EXPECT_GT(asked, 10u);
  EXPECT_LT(asked, 100u);
  // The next APDU goes out as itself, not as an extension answer.
  sim[0].Edit([](tdla32sim::Script& s) { s.wtxRounds = 0; });
  sim[0].ClearJournal();
  EXPECT_EQ(PICC_Reader_Application(handle, 5, apdu, response), 7);
  EXPECT_EQ(sim[0].Requests()[0].data[1], 0x00);
}

TEST_F(Timed, PhotoInfoPausesBetweenItsSteps) {
  FakePacer pacer;
  char name[31], sex[7], nation[12], birth[17], address[71], id[37], authority[31], from[17], to[17], message[5];
  EXPECT_EQ(PICC_Reader_ReadIDPhotoInfo(handle, nullptr, name, sex, nation, birth, address, id, authority, from, to,
                                        message),
            0);
  EXPECT_EQ(pacer.pauses, (std::vector<uint32_t>{50, 50}));
}

}  // namespace
