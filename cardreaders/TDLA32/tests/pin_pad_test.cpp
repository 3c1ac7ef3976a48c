// PIN entry polling, keys and MACs against the simulated pad.
#include "tdla32_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;

// Resolves the three PIN entry calls by name, on top of the open handle and simulated terminal of
// ReaderTest. The compiler cannot compare these pointer types with the library, so a signature
// changed there has to be changed here by hand.
class PinPad : public ReaderTest {
 protected:
  template <class Fn>
  Fn Get(const char* name) { return lib.Get<Fn>(name); }
  int (*GetInputPass)(int, int, unsigned char*, int, int, char*) =
      Get<int (*)(int, int, unsigned char*, int, int, char*)>("ICC_GetInputPass");
  int (*GetInputPassENC)(int, int, unsigned char*, int, int, unsigned char*) =
      Get<int (*)(int, int, unsigned char*, int, int, unsigned char*)>("ICC_GetInputPassENC");
  int (*GetEnPass)(int, int, unsigned char, unsigned char, const char*, unsigned char*, unsigned char*) =
      Get<int (*)(int, int, unsigned char, unsigned char, const char*, unsigned char*, unsigned char*)>("ICC_GetEnPass");
  // Counts the replies read beyond one for each request: twelve '<' lines and two requests make
  // ten polls. It relies on each request having had its reply, since the difference is unsigned.
  size_t Polls() {
    size_t n = 0;
    for (const auto& line : sim[0].Journal()) n += line[0] == '<';
    return n - sim[0].Requests().size();  // reads with no request of their own
  }
};

// Runs each pad status through all three entry kinds, because they read it differently: 0x22 fails
// a plain entry with -1, lets an encrypted one finish and ends a PIN block with -34. On 0x12 the
// first two keep polling, so they succeed if keys follow and time out with -2 if the pad is stuck,
// while the PIN block stops at once with -38.
TEST_F(PinPad, PollStatusByEntryKind) {
  enum Kind { kPlain, kEnc, kBlock };
  struct Case {
    const char* what;
    uint8_t start;
    Bytes_ polls;
    bool stuck;
    // Indexed by Kind, so the order of the enum and of these columns must agree.
    int result[3];  // plain, encrypted, PIN block
  } cases[] = {
      {"keys at once", 0x00, {}, false, {0, 0, 0}},
      {"two empty polls", 0x20, {0x00, 0x00}, false, {0, 0, 0}},
      {"status 1", 0x20, {0x01}, false, {-1, -1, -1}},
      {"0x22", 0x20, {0x22}, false, {-1, 0, -34}},
      {"0x23", 0x20, {0x23}, false, {0, 0, -35}},
      {"0x11", 0x20, {0x11}, false, {0, 0, -37}},
      {"0x12", 0x20, {0x12}, false, {0, 0, -38}},
      {"stuck on 0x12", 0x20, {}, true, {-2, -2, -38}},
  };
  for (const auto& c : cases) {
    for (int kind : {kPlain, kEnc, kBlock}) {
      sim[0].Edit([&](Script& s) {
        s.pinStartStatus = c.start;
        s.pinPollStatuses = c.polls;
        s.pinNeverCompletes = c.stuck;
        s.pinStuckStatus = 0x12;
        s.pinKeys = {1, 2, 3};
      });
      sim[0].ClearJournal();
      unsigned char n = 0, out[64] = {0};
      char pin[64] = {0};
      int rc = kind == kPlain  ? GetInputPass(handle, 1, &n, 1, 0, pin)
               : kind == kEnc ? GetInputPassENC(handle, 1, &n, 0, 1, out)
                              : GetEnPass(handle, 1, 0, 0, "123456789012", &n, out);
      EXPECT_EQ(rc, c.result[kind]) << c.what << " kind " << kind;
      // Each kind returns its keys in another form: text for plain, n raw bytes for encrypted, and
      // a block of 8 bytes however many keys were pressed.
      if (rc == 0 && kind == kPlain) EXPECT_STREQ(pin, "123") << c.what;
      if (rc == 0 && kind == kEnc) EXPECT_EQ(Bytes_(out, out + n), (Bytes_{1, 2, 3})) << c.what;
      if (rc == 0 && kind == kBlock) EXPECT_EQ(n, 8) << c.what;
      if (c.start == 0) EXPECT_EQ(Polls(), 0u) << c.what;
      // Only a time-out sends the cancel. Every other failure leaves the request that started the
      // entry as the last one, even when the simulated pad is still stuck.
      bool cancelled = sim[0].Requests().back().command == 0xB3;
      EXPECT_EQ(cancelled, rc == -2) << c.what << " kind " << kind;
      // Stale entries are cancelled by the next start; drain what is left.
      sim[0].Edit([](Script& s) { s.pinNeverCompletes = false; });
      x.PICC_Reader_FindCard(handle);
    }
  }
}

TEST_F(PinPad, APadThatNeverAnswersEndsAtItsTimeOut) {
  sim[0].Edit([](Script& s) {
    s.pinStartStatus = 0x20;
    s.pinNeverCompletes = true;
    s.pinStuckStatus = 0x05;
  });
  unsigned char n = 0;
  char pin[32];
  EXPECT_EQ(GetInputPass(handle, 2, &n, 1, 0, pin), -2);
  // A time-out of 2 allows ten polls, five for each unit. Status 0x05 neither completes nor fails
  // the entry, so nothing ends it sooner.
  EXPECT_EQ(Polls(), 10u);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].data, (Bytes_{2, 1, 1}));
  EXPECT_EQ(q[1].command, 0xB3);
  EXPECT_EQ(q[1].data, Bytes_{0x01});
}

// Rows with an empty request are refused by the library before anything is sent. The other rows
// list the command and its data, and their negative results, such as -2 for activating 6 and 6,
// come after the terminal was asked.
TEST_F(PinPad, KeysLengthsAndIndexes) {
  auto setLength = Get<int (*)(int, int)>("ICC_SetKeyBoardLength");
  auto version = Get<int (*)(int, unsigned char*)>("ICC_Reader_GetKeyBoardVersion");
  auto loadKey = Get<int (*)(int, unsigned char, const char*)>("ICC_DownLoadKey");
  auto mainKey = Get<int (*)(int, int, const char*)>("ICC_DownLoadMainKey");
  auto userKey = Get<int (*)(int, int, int, const char*)>("ICC_DownLoadUserKey");
  auto activate = Get<int (*)(int, int, int)>("ICC_ActiveKey");
  auto mac = Get<int (*)(int, int, int, int, const char*, int, unsigned char*, unsigned char*)>("ICC_GetDESMAC");
  // Keys are passed as hex text, two characters a byte: 16 characters of 'A' go out as eight bytes
  // 0xAA and 32 of 'B' as sixteen bytes 0xBB. 24 characters make a length that is refused.
  const std::string k16(16, 'A'), k32(32, 'B'), k24(24, 'C');
  unsigned char out[64], n = 0;
  // Activation and the MAC use indexes 2 and 3, which the key rows before them load, so the order
  // of the rows matters.
  const std::vector<RequestCase> cases = {
      {"length 13", [&] { return setLength(handle, 13); }, -14, {}},
      {"length 0", [&] { return setLength(handle, 0); }, -14, {}},
      {"length 12", [&] { return setLength(handle, 12); }, 0, {0xC4, 12}},
      {"main key 24 chars", [&] { return mainKey(handle, 1, k24.c_str()); }, -36, {}},
      {"main key index 8 and bad length: length first", [&] { return mainKey(handle, 8, k24.c_str()); }, -36, {}},
      {"main key index 8", [&] { return mainKey(handle, 8, k16.c_str()); }, -37, {}},
      {"main key 16 chars", [&] { return mainKey(handle, 2, k16.c_str()); }, 0,
       {0xC0, 0, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"user key index 8", [&] { return userKey(handle, 2, 8, k32.c_str()); }, -37, {}},
      {"user key 32 chars", [&] { return userKey(handle, 2, 3, k32.c_str()); }, 0,
       {0xC0, 3, 3, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}},
      {"key 15 chars", [&] { return loadKey(handle, 1, "AAAAAAAAAAAAAAA"); }, -14, {}},
      {"key", [&] { return loadKey(handle, 5, k16.c_str()); }, 0,
       {0xC0, 1, 5, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"activate 8", [&] { return activate(handle, 8, 0); }, -14, {}},
      {"activate", [&] { return activate(handle, 2, 3); }, 0, {0xC3, 2, 3}},
      {"activate missing", [&] { return activate(handle, 6, 6); }, -2, {0xC3, 6, 6}},
      {"MAC mode 3", [&] { return mac(handle, 3, 2, 3, "00", 0, &n, out); }, -14, {}},
      {"MAC 252 bytes", [&] { return mac(handle, 0, 2, 3, std::string(504, '1').c_str(), 0, &n, out); }, -14, {}},
      {"MAC", [&] { return mac(handle, 1, 2, 3, "0102", 0, &n, out); }, 0, {0xC2, 2, 3, 1, 1, 2}},
      {"MAC without key", [&] { return mac(handle, 1, 5, 5, "0102", 0, &n, out); }, -1, {0xC2, 5, 5, 1, 1, 2}},
  };
  CheckRequestCases(sim[0], cases);
  // 502 hex digits are the longest input that passes; two more make the 252 bytes refused in the
  // table.
  EXPECT_EQ(mac(handle, 0, 2, 3, std::string(502, '1').c_str(), 0, &n, out), 0);  // 251 bytes, chained
  EXPECT_EQ(n, 8);
  // The 251 bytes follow three others, 254 in all. With 27 in the first report and 31 in each
  // further one, the remaining 227 need eight more, which makes nine.
  EXPECT_EQ(sim[0].Requests().back().reports, 9u);
  EXPECT_EQ(version(handle, nullptr), -14);
  // Success is a positive number here, not 0 as with the calls above.
  EXPECT_EQ(version(handle, out), 12);
  // Forces the terminal's status for command 0xC2 alone, to show how it is translated: 0x22
  // becomes -34 and 0xA3 becomes -3.
  sim[0].Edit([](Script& s) { s.statusOf = {{0xC2, 0x22}}; });
  EXPECT_EQ(mac(handle, 1, 2, 3, "0102", 0, &n, out), -34);
  sim[0].Edit([](Script& s) { s.statusOf = {{0xC2, 0xA3}}; });
  EXPECT_EQ(mac(handle, 1, 2, 3, "0102", 0, &n, out), -3);
  // Eleven characters are one too few; the twelve used in the polling test pass.
  EXPECT_EQ(GetEnPass(handle, 1, 0, 0, "12345678901", &n, out), -14);
}

}  // namespace
