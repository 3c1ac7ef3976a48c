// Contactless memory blocks, value blocks, Ultralight pages and card
// emulation against the simulated terminal.
#include "tdla32_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;
using tdla32sim::NdefRecord;

// Every export is looked up by name while the fixture object is built, after the ReaderTest base,
// so lib must be ready by the time that base is constructed. The compiler can't compare a
// signature written here with the real export, so a wrong parameter list would only show up at run
// time.
class ContactlessMemory : public ReaderTest {
 protected:
  template <class Fn>
  Fn Get(const char* name) { return lib.Get<Fn>(name); }
  // Carries no key, so it depends on one loaded beforehand for the same sector; AuthPass below
  // brings the key along in the call.
  int (*Auth)(int, unsigned char, unsigned char) = Get<int (*)(int, unsigned char, unsigned char)>("PICC_Reader_Authentication");
  int (*AuthPass)(int, unsigned char, unsigned char, const unsigned char*) =
      Get<int (*)(int, unsigned char, unsigned char, const unsigned char*)>("PICC_Reader_Authentication_Pass");
  int (*LoadKey)(int, unsigned char, unsigned char, const unsigned char*) =
      Get<int (*)(int, unsigned char, unsigned char, const unsigned char*)>("PICC_Reader_LoadKey");
  int (*LoadKeyHEX)(int, unsigned char, unsigned char, const char*) =
      Get<int (*)(int, unsigned char, unsigned char, const char*)>("PICC_Reader_LoadKeyHEX");
  int (*Read)(int, unsigned char, unsigned char*) = Get<int (*)(int, unsigned char, unsigned char*)>("PICC_Reader_Read");
  // Writes 32 hex digits and a terminator for a 16-byte block, so the caller's buffer needs at
  // least 33 characters.
  int (*ReadHEX)(int, unsigned char, char*) = Get<int (*)(int, unsigned char, char*)>("PICC_Reader_ReadHEX");
  int (*Write)(int, unsigned char, const unsigned char*) =
      Get<int (*)(int, unsigned char, const unsigned char*)>("PICC_Reader_Write");
  int (*WriteHEX)(int, unsigned char, const char*) = Get<int (*)(int, unsigned char, const char*)>("PICC_Reader_WriteHEX");
  int (*Readval)(int, unsigned char, int*) = Get<int (*)(int, unsigned char, int*)>("PICC_Reader_Readval");
  int (*Initval)(int, unsigned char, int) = Get<int (*)(int, unsigned char, int)>("PICC_Reader_Initval");
  int (*Increment)(int, unsigned char, int) = Get<int (*)(int, unsigned char, int)>("PICC_Reader_Increment");
  int (*Decrement)(int, unsigned char, int) = Get<int (*)(int, unsigned char, int)>("PICC_Reader_Decrement");
  // Success is the byte count 16, not 0, because one read covers four pages of 4 bytes.
  int (*UlRead)(int, unsigned char, unsigned char*) = Get<int (*)(int, unsigned char, unsigned char*)>("PICC_Ultralight_Read");
  int (*UlWrite)(int, unsigned char, const unsigned char*) =
      Get<int (*)(int, unsigned char, const unsigned char*)>("PICC_Ultralight_Write");
  int (*Emulation)(int, unsigned char) = Get<int (*)(int, unsigned char)>("PICC_CardEmulation");
  // Takes no buffer size, so the caller must provide room for the whole decoded text and its
  // terminator.
  int (*EmulationRead)(int, char*) = Get<int (*)(int, char*)>("PICC_CardEmulation_Read");
};

// Pairs refused arguments with accepted neighbours: sector 39 goes out and 40 does not, 12 key
// digits go out and 11 or 13 do not. The accepted cases prove that a count of 0 means refusal and
// not a dead connection.
TEST_F(ContactlessMemory, ArgumentChecksSendNothing) {
  const unsigned char key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    size_t sent;
  } cases[] = {
      {"auth sector 39", [&] { return AuthPass(handle, 0x60, 39, key); }, 0, 1},
      {"auth sector 40", [&] { return Auth(handle, 0x60, 40); }, -14, 0},
      {"load key sector 40", [&] { return LoadKey(handle, 0x60, 40, key); }, -14, 0},
      {"key hex 11", [&] { return LoadKeyHEX(handle, 0x60, 1, "FFFFFFFFFFF"); }, -14, 0},
      {"key hex 13", [&] { return LoadKeyHEX(handle, 0x60, 1, "FFFFFFFFFFFFF"); }, -14, 0},
      {"key hex 12", [&] { return LoadKeyHEX(handle, 0x60, 1, "A0A1A2A3A4A5"); }, 0, 1},
      {"write hex 34", [&] { return WriteHEX(handle, 4, "0102030405060708090A0B0C0D0E0F1011"); }, -14, 0},
      {"write hex odd", [&] { return WriteHEX(handle, 4, "012"); }, -14, 0},
      {"bad handle", [&] { return Auth(handle + 99, 0x60, 1); }, -12, 0},
  };
  for (const auto& c : cases) {
    // Clearing before each call makes the request count belong to that case alone.
    sim[0].ClearJournal();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(sim[0].Requests().size(), c.sent) << c.what;
  }
}

// Follows the order the card demands: reading fails before authentication, and authentication
// fails before a key is loaded. Sector 1 holds blocks 4 to 7, which is why blocks 4 and 5 are used
// after it is opened.
TEST_F(ContactlessMemory, BlocksAndKeys) {
  const unsigned char key[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  // Only sector 1 gets this key, which is what lets the sector 2 attempt at the end fail.
  sim[0].Edit([&](Script& s) { std::copy(key, key + 6, s.mifare.keys[1].begin()); });
  unsigned char block[16];
  EXPECT_EQ(Read(handle, 4, block), tdla32sim::kStatusNotAuthenticated);
  EXPECT_EQ(Auth(handle, 0x60, 1), tdla32sim::kStatusAuthFailed);  // nothing loaded
  EXPECT_EQ(LoadKeyHEX(handle, 0x60, 1, "a0a1a2a3a4a5"), 0);
  EXPECT_EQ(Auth(handle, 0x60, 1), 0);
  sim[0].ClearJournal();
  // Four bytes of hex are enough for a write: the request is the block number, the 4 bytes, then
  // 12 zeros to fill the 16-byte block.
  EXPECT_EQ(WriteHEX(handle, 5, "0AFF1234"), 0);
  EXPECT_EQ(sim[0].Requests()[0].data, (Bytes_{5, 0x0A, 0xFF, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  char hex[40];
  EXPECT_EQ(ReadHEX(handle, 5, hex), 0);
  EXPECT_STREQ(hex, "0AFF1234000000000000000000000000");
  EXPECT_EQ(AuthPass(handle, 0x60, 2, key), tdla32sim::kStatusAuthFailed);
}

// Checks the value block layout in both directions: Initval's bytes as sent, then Readval against
// blocks placed straight into the simulated card.
TEST_F(ContactlessMemory, ValueBlocks) {
  // Marks sector 1 as open directly, so no key exchange is needed before blocks 4 and 5 are used.
  sim[0].Edit([](Script& s) { s.mifare.authenticated = 1; });
  sim[0].ClearJournal();
  // The layout is value, complement, value, each low byte first, then address, complement,
  // address, complement. For value 1 in block 4 that is 01 00 00 00, FE FF FF FF, 01 00 00 00, 04
  // FB 04 FB.
  ASSERT_EQ(Initval(handle, 4, 1), 0);
  EXPECT_EQ(sim[0].Requests()[0].data,
            (Bytes_{4, 0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x04, 0xFB, 0x04, 0xFB}));
  EXPECT_EQ(Increment(handle, 4, 10), 0);
  EXPECT_EQ(Decrement(handle, 4, 3), 0);
  int value = 0;
  EXPECT_EQ(Readval(handle, 4, &value), 0);
  // 1 + 10 - 3 = 8.
  EXPECT_EQ(value, 8);
  // Block 5 with address bytes 05 FA 05 FA: valid; every single-bit flip is refused.
  std::array<uint8_t, 16> good{};
  const uint8_t v[4] = {0x78, 0x56, 0x34, 0x12};
  for (int i = 0; i < 4; ++i) {
    // For i = 0, 0x78 goes to bytes 0 and 8 and its complement 0x87 to byte 4.
    good[i] = good[8 + i] = v[i];
    good[4 + i] = static_cast<uint8_t>(~v[i]);
  }
  good[12] = good[14] = 0x05;
  good[13] = good[15] = 0xFA;
  sim[0].Edit([&](Script& s) { s.mifare.blocks[5] = good; });
  EXPECT_EQ(Readval(handle, 5, &value), 0);
  EXPECT_EQ(value, 0x12345678);
  for (int bit = 0; bit < 128; ++bit) {
    auto flipped = good;
    // Bit 13, for example, is byte 1 with mask 0x20. The copy starts from good each time, so
    // exactly one bit is wrong.
    flipped[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    sim[0].Edit([&](Script& s) { s.mifare.blocks[5] = flipped; });
    EXPECT_EQ(Readval(handle, 5, &value), -14) << "bit " << bit;
  }
  auto broken = good;
  broken[0] ^= 1;
  sim[0].Edit([&](Script& s) { s.mifare.blocks[5] = broken; });
  EXPECT_EQ(Increment(handle, 5, 1), -14);  // the card refuses: not a value block
  // With no sector open, even the well-formed block 4 gives -14, the same code as a malformed
  // block.
  sim[0].Edit([](Script& s) { s.mifare.authenticated = -1; });
  EXPECT_EQ(Readval(handle, 4, &value), -14);
}

TEST_F(ContactlessMemory, UltralightPages) {
  const unsigned char page[4] = {1, 2, 3, 4};
  EXPECT_EQ(UlWrite(handle, 6, page), 0);
  sim[0].ClearJournal();
  unsigned char out[64];
  // Starting at page 5 returns pages 5 to 8, so page 6, written above, sits at offsets 4 to 7.
  EXPECT_EQ(UlRead(handle, 5, out), 16);
  EXPECT_EQ(sim[0].Requests()[0].data, (Bytes_{0x00, 5}));
  EXPECT_EQ(Bytes_(out + 4, out + 8), (Bytes_{1, 2, 3, 4}));
  // Page 64 gives the positive code 0x01, not the -14 of the argument checks.
  EXPECT_EQ(UlWrite(handle, 64, page), 0x01);
  EXPECT_EQ(Emulation(handle, 0x02), 0);
  EXPECT_EQ(Emulation(-1, 0x02), -12);
}

Bytes_ Utf8(const std::string& s) { return Bytes_(s.begin(), s.end()); }

// Builds an NDEF text payload: a status byte holding the language length, the language, then the
// text. The status byte's top bit must stay clear to mean UTF-8, and the length has only its low
// six bits. "en" with "Hi " becomes 02 'e' 'n' 'H' 'i' ' '.
Bytes_ TextPayload(const std::string& language, const std::string& text) {
  Bytes_ p{static_cast<uint8_t>(language.size())};
  p.insert(p.end(), language.begin(), language.end());
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

// Text and URI records are joined in order into one GBK string, while other languages and record
// types add nothing and still give 0. Each read brings 16 bytes, two of which are the leading type
// and length. "abcdefg" makes a 4-byte record header plus a 10-byte payload, m = 14, which just
// fits; one more letter needs a second read.
TEST_F(ContactlessMemory, NdefMessages) {
  struct Case {
    const char* what;
    Bytes_ memory;
    std::string text;
    size_t reads;
  } cases[] = {
      {"URI 0x04", tdla32sim::BuildNdefMemory({{"U", Bytes_{0x04, 'a', 'b', 'c'}}}), "https://abc", 1},
      {"URI other code", tdla32sim::BuildNdefMemory({{"U", Bytes_{0x30, 'x'}}}), "x", 1},
      {"text not en", tdla32sim::BuildNdefMemory({{"T", TextPayload("de", "hallo")}}), "", 1},
      {"text en, then URI",
       tdla32sim::BuildNdefMemory({{"T", TextPayload("en", "Hi ")}, {"U", Bytes_{0x01, 'q', '.', 'c', 'n'}}}),
       "Hi http://www.q.cn", 2},
      {"text en in Chinese", tdla32sim::BuildNdefMemory({{"T", TextPayload("en", "中文")}}), Gbk("中文"), 1},
      {"smart poster", tdla32sim::BuildNdefMemory({{"Sp", Bytes_{1, 2, 3}}}), "", 1},
      // m = 14: one read of page 4; m = 15: a second read of page 8.
      {"m 14", tdla32sim::BuildNdefMemory({{"T", TextPayload("en", "abcdefg")}}), "abcdefg", 1},
      {"m 15", tdla32sim::BuildNdefMemory({{"T", TextPayload("en", "abcdefgh")}}), "abcdefgh", 2},
      // A payload length past the message ends the walk, keeping what came before.
      {"record past the end", Bytes_{0x03, 0x0E, 0x91, 0x01, 0x03, 'U', 0x03, 'a', 'b', 0x51, 0x01, 0x7F, 'U', 0x03, 'x', 'y'},
       "http://ab", 1},
      {"long record header cut", Bytes_{0x03, 0x04, 0x01, 0x01, 0x00, 0x00}, "", 1},
      {"empty message", Bytes_{0x03, 0x00, 0xFE}, "", 1},
  };
  for (const auto& c : cases) {
    // Guards the boundary: if the builder framed records differently, these cases would no longer
    // sit on either side of 16 bytes.
    if (std::string(c.what) == "m 14") ASSERT_EQ(c.memory[1], 14);
    if (std::string(c.what) == "m 15") ASSERT_EQ(c.memory[1], 15);
    sim[0].Edit([&](Script& s) { s.emulated = c.memory; });
    sim[0].ClearJournal();
    char text[512];
    // Filling with 'Z' exposes a missing terminator, which leftover zeros could hide.
    memset(text, 'Z', sizeof(text));
    EXPECT_EQ(EmulationRead(handle, text), 0) << c.what;
    EXPECT_EQ(std::string(text), c.text) << c.what;
    auto q = sim[0].Requests();
    EXPECT_EQ(q.size(), c.reads) << c.what;
    // A read covers four pages, so the first asks for page 4 and the second for page 8.
    for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].data, Bytes_{static_cast<uint8_t>(4 + 4 * i)}) << c.what;
  }
  sim[0].Edit([](Script& s) { s.statusOf = {{0xE3, 0x21}}; });
  // The old text must be gone after a failed read, so a caller who ignores the result sees an
  // empty string.
  char text[16] = "old";
  EXPECT_EQ(EmulationRead(handle, text), 0x21);
  EXPECT_STREQ(text, "");
}

}  // namespace
