// Binding the swiper library by ordinal and the PIN pad library by name,
// with the stand-ins: what passes, missing entries, the real port opens and
// the PIN pad's cryptography.
#include "com_ports.h"
#include "outside_libraries.h"
#include "sm_crypto.h"

#include <ck_test/script_journal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace travik;

class OutsideLibraries : public ::testing::Test {
 protected:
  // Every test starts with both libraries bound to an empty script; a test that needs other
  // answers calls Bind again.
  void SetUp() override { Bind(""); }
  // The open ports are not held by the fixture object, so they must be closed here or the next
  // test could find them still in use.
  void TearDown() override {
    swiper::ClosePort();
    pinpad::CloseCom();
  }
  // The scripts must be written before the binding calls, because a "missing" line decides which
  // entries can be bound. Both libraries get the same text, so one script can name entries of
  // either.
  void Bind(const std::string& script) {
    swiperFiles_.WriteScript(script + "\njournal = " + swiperFiles_.dir() + "/journal.txt\n");
    pinFiles_.WriteScript(script + "\njournal = " + pinFiles_.dir() + "/journal.txt\n");
    BindSwiperLibrary();
    BindPinPadLibrary();
  }

  travik_test::ComPorts ports_{{{3, "USB Serial"}, {4, "PIN pad"}}};
  ck_test::ScriptAndJournal swiperFiles_{"VELMORACARD_SCRIPT", "VELMORACARD_JOURNAL", "swiper"};
  ck_test::ScriptAndJournal pinFiles_{"VM31K7DLL_SCRIPT", "VM31K7DLL_JOURNAL", "pinpad"};
};

TEST_F(OutsideLibraries, EveryOrdinalAndNameIsBound) {
  // The second list probes the gaps in the numbering: 4, both ends of 10 to 15, and 31, just past
  // the last entry.
  for (int ordinal : {1, 2, 3, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
    EXPECT_TRUE(swiper::Bound(ordinal)) << ordinal;
  for (int ordinal : {4, 10, 15, 31}) EXPECT_FALSE(swiper::Bound(ordinal)) << ordinal;
  EXPECT_EQ(pinpad::BoundCount(), 45);
}

TEST_F(OutsideLibraries, MissingEntriesAnswerAsTheirFailures) {
  // Three of these names belong to the swiper and two to the PIN pad, so the PIN pad's count falls
  // from 45 to 43.
  Bind("missing = VmcOpenPort, VmcPresence, VmcReadTracks, gOpenCom, PinReadSN\n");
  EXPECT_FALSE(swiper::Bound(1));
  EXPECT_NE(swiper::OpenPort(3, 115200), 0);
  EXPECT_EQ(swiper::Presence(), 0);
  char t[130];
  int n = 0;
  // This call is checked against 1, while ReadTracksLong below reports success as 0. One buffer
  // serves for all three tracks because only the result matters.
  EXPECT_NE(swiper::ReadTracks(t, &n, t, &n, t, &n), 1);
  EXPECT_NE(pinpad::OpenCom(4), 0);
  char sn[64];
  EXPECT_NE(pinpad::ReadSN(sn), 0);
  EXPECT_EQ(pinpad::BoundCount(), 43);
  swiper::SwitchReader(2, 1);  // entries without a result are skipped quietly
}

TEST_F(OutsideLibraries, PortOpensAreRealAndExclusive) {
  Bind("terminal_ports = 3\npinpad_ports = 4\npresence = 0, 6\n");
  EXPECT_EQ(swiper::Presence(), 0) << "no call answers before the port is open";
  char id[128] = {};
  EXPECT_NE(swiper::Identity(id), 0);
  EXPECT_NE(swiper::OpenPort(9, 115200), 0) << "a port the map does not name";
  ASSERT_EQ(swiper::OpenPort(3, 115200), 0);
  EXPECT_EQ(swiper::Identity(id), 0);
  EXPECT_NE(pinpad::OpenCom(3), 0) << "the swiper holds COM3";
  ASSERT_EQ(pinpad::OpenCom(4), 0);
  char version[128] = {};
  EXPECT_EQ(pinpad::ReadVer(version), 0);
  // The first scripted value is still there: the Presence call made before the port was open
  // returned 0 without using it up. Otherwise this call would already give 6.
  EXPECT_EQ(swiper::Presence(), 0);
  EXPECT_EQ(swiper::Presence(), 6);
  EXPECT_EQ(swiper::Presence(), 6) << "the last value repeats";
  swiper::ClosePort();
  // The script would repeat 6, so this 0 comes from the closed port.
  EXPECT_EQ(swiper::Presence(), 0);
}

TEST_F(OutsideLibraries, DeviceAnswersComeFromTheScript) {
  // "fail = 9=5" makes ordinal 9 return 5, which is what Halt reports below.
  Bind("atr = 3B 02 14 50\napdu_answer = 6F10 9000\nactivation_type = 11\nactivation_answer = 0A0B0C\n"
       "track2 = 6222020200112233=4912\nfail = 9=5\nmifare_result = 4\nmifare_block = 000102030405060708090A0B0C0D0E0F\n");
  ASSERT_EQ(swiper::OpenPort(3, 115200), 0);
  unsigned char atr[128] = {};
  int atrLength = 0;
  ASSERT_EQ(swiper::PowerOn(&atrLength, atr), 0);
  EXPECT_EQ(atrLength, 4);
  EXPECT_EQ(atr[3], 0x50);
  unsigned char response[kResponseBufferSize];
  int length = 0;
  const unsigned char command[] = {0x00, 0xA4, 0x04, 0x00};
  ASSERT_EQ(swiper::Exchange(0xFF, command, 4, &length, response), 0);
  EXPECT_EQ(length, 4);
  unsigned char record[kActivationRecordSize] = {};
  ASSERT_EQ(swiper::ActivateTypeAB(record), 0);
  EXPECT_EQ(record[0], 11);
  // The record holds the type in byte 0, the answer's length in a byte of its own, and the answer
  // from kActivationAnswer on. For 0A0B0C the length is 3 and the byte at offset 2 is 0x0C.
  EXPECT_EQ(record[kActivationAnswerLength], 3);
  EXPECT_EQ(record[kActivationAnswer + 2], 0x0C);
  EXPECT_EQ(swiper::Halt(), 5);
  char t1[512], t2[512], t3[512];
  // Starting at -1 shows that the call itself writes 0 for a track the script leaves out.
  int n1 = -1, n2 = -1, n3 = -1;
  ASSERT_EQ(swiper::ReadTracksLong(t1, &n1, t2, &n2, t3, &n3), 0);
  EXPECT_STREQ(t2, "6222020200112233=4912");
  EXPECT_EQ(n1, 0);
  unsigned char block[16] = {};
  // A nonzero result does not mean an untouched buffer: the block is filled even though the call
  // returns 4.
  EXPECT_EQ(swiper::MifareRead(1, block), 4);
  EXPECT_EQ(block[15], 0x0F);
  float value;
  const uint32_t bits = 0x7FC00001u;  // a NaN payload survives only a bit-for-bit pass
  std::memcpy(&value, &bits, sizeof value);
  swiper::MifareIncrement(2, value);
  EXPECT_EQ(swiperFiles_.JournalLinesStartingWith("22 block=2 bits=7FC00001").size(), 1u);
  EXPECT_FALSE(swiperFiles_.JournalLinesStartingWith("7 slot=255 command=00A40400").empty());
}

TEST_F(OutsideLibraries, PinPadCryptographyIsReal) {
  ASSERT_EQ(pinpad::OpenCom(4), 0);
  char priv[130] = {}, pub[130] = {};
  ASSERT_EQ(pinpad::GetSM2Key(priv, pub), 0);
  // In hex digits, the private key is 32 bytes and the public key two 32-byte coordinates; the
  // 130-byte buffers leave room for the terminator.
  EXPECT_EQ(std::strlen(priv), 64u);
  EXPECT_EQ(std::strlen(pub), 128u);
  std::string cipher;
  // Encrypting outside the PIN pad with its public key, then decrypting through it, shows that the
  // two keys form a pair.
  ASSERT_TRUE(vm31k7::Sm2Encrypt(pub, "1122334455667788", &cipher));
  char plain[500] = {};
  ASSERT_EQ(pinpad::SM2DataDecrypt(priv, cipher.c_str(), plain), 0);
  EXPECT_STREQ(plain, "1122334455667788");
  EXPECT_NE(pinpad::SM2DataDecrypt(priv, "00", plain), 0);
  char hash[500] = {};
  ASSERT_EQ(pinpad::SM3CalculateHash("abc", hash), 0);
  // The published SM3 digest of "abc", in upper-case hex.
  EXPECT_STREQ(hash, "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0");
  pinpad::CloseCom();
  EXPECT_NE(pinpad::GetSM2Key(priv, pub), 0) << "no link, no answer";
}

}  // namespace
