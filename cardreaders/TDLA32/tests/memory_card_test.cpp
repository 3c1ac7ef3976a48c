// SLE4442, SLE4428 and 24Cxx memory cards and the card type detection
// against the simulated terminal.
#include "tdla32_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace tdla32test;
using tdla32sim::Script;

using PowerOnFn = int (*)(int, unsigned char*);
using PowerOnHexFn = int (*)(int, char*);
using HandleFn = int (*)(int);
using ReadFn = int (*)(int, int, int, unsigned char*);
using WriteFn = int (*)(int, int, int, const unsigned char*);
using ReadHexFn = int (*)(int, int, int, char*);
using WriteHexFn = int (*)(int, int, int, const char*);
using CodeFn = int (*)(int, const unsigned char*);
using CodeHexFn = int (*)(int, const char*);

// One SLE family's exports, bound by name.
struct Sle {
  // Both families export the same operations, so the family text is all that differs: "4442" binds
  // ICC_Reader_4442_Read and so on. The pointers belong to the loaded library and must not be used
  // after it is unloaded. Each type given to Get has to match the real signature, since a lookup
  // by name cannot check it.
  Sle(const ck_test::Library& lib, const std::string& f)
      : PowerOn(lib.Get<PowerOnFn>(("ICC_Reader_" + f + "_PowerOn").c_str())),
        PowerOnHEX(lib.Get<PowerOnHexFn>(("ICC_Reader_" + f + "_PowerOnHEX").c_str())),
        PowerOff(lib.Get<HandleFn>(("ICC_Reader_" + f + "_PowerOff").c_str())),
        Read(lib.Get<ReadFn>(("ICC_Reader_" + f + "_Read").c_str())),
        ReadHEX(lib.Get<ReadHexFn>(("ICC_Reader_" + f + "_ReadHEX").c_str())),
        Write(lib.Get<WriteFn>(("ICC_Reader_" + f + "_Write").c_str())),
        WriteHEX(lib.Get<WriteHexFn>(("ICC_Reader_" + f + "_WriteHEX").c_str())),
        Verify(lib.Get<CodeFn>(("ICC_Reader_" + f + "_Verify").c_str())),
        VerifyHEX(lib.Get<CodeHexFn>(("ICC_Reader_" + f + "_VerifyHEX").c_str())),
        Change(lib.Get<CodeFn>(("ICC_Reader_" + f + "_Change").c_str())),
        ChangeHEX(lib.Get<CodeHexFn>(("ICC_Reader_" + f + "_ChangeHEX").c_str())),
        ReadProtect(lib.Get<ReadFn>(("ICC_Reader_" + f + "_ReadProtect").c_str())),
        WriteProtect(lib.Get<WriteFn>(("ICC_Reader_" + f + "_WriteProtect").c_str())),
        ReadCount(lib.Get<HandleFn>(("ICC_Reader_" + f + "_ReadCount").c_str())) {}
  PowerOnFn PowerOn;
  PowerOnHexFn PowerOnHEX;
  HandleFn PowerOff;
  ReadFn Read;
  ReadHexFn ReadHEX;
  WriteFn Write;
  WriteHexFn WriteHEX;
  CodeFn Verify;
  CodeHexFn VerifyHEX;
  CodeFn Change;
  CodeHexFn ChangeHEX;
  ReadFn ReadProtect;
  WriteFn WriteProtect;
  HandleFn ReadCount;
};

// Adds a memory card slot to the reader fixture and binds both SLE families. A test inserts a
// card, makes its calls and looks at Sent() for the requests that reached the terminal.
class MemoryCards : public ReaderTest {
 protected:
  // Removes any CPU card answer, so that the memory card is alone in the slot, and empties the
  // journal, so that Sent() starts with the next call. Inserting again also gives a fresh card,
  // without the protection, code or data changes of the one before.
  void Insert(const tdla32sim::SleCard& card) {
    sim[0].Edit([&](Script& s) {
      s.contactAtr.clear();
      s.sle = card;
    });
    sim[0].ClearJournal();
  }
  std::vector<tdla32sim::Request> Sent() { return sim[0].Requests(); }
  // Uses lib from the base class, which is constructed before these members.
  Sle s42{lib, "4442"};
  Sle s28{lib, "4428"};
};

// Reads check address and count separately: the 4442 takes addresses to 255 and counts to 256, the
// 4428 addresses to 1024 and counts to 1025, so 255+256 still goes out. Protection reads check the
// sum: 31+2 is 33 and exceeds the 4442's 32 bits, and 1023+2 exceeds the 4428's 1024.
TEST_F(MemoryCards, RangeChecksComeBeforeAnythingIsSent) {
  unsigned char buf[2048];
  struct Case {
    const char* what;
    std::function<int()> call;
    bool sent;
  } cases[] = {
      {"4442 read 255+256", [&] { return s42.Read(handle, 255, 256, buf); }, true},
      {"4442 read address 256", [&] { return s42.Read(handle, 256, 1, buf); }, false},
      {"4442 read count 257", [&] { return s42.Read(handle, 0, 257, buf); }, false},
      {"4442 read negative", [&] { return s42.Read(handle, -1, 1, buf); }, false},
      {"4428 read count 1025", [&] { return s28.Read(handle, 0, 1025, buf); }, true},
      {"4428 read count 1026", [&] { return s28.Read(handle, 0, 1026, buf); }, false},
      {"4428 read address 1024", [&] { return s28.Read(handle, 1024, 0, buf); }, true},
      {"4428 read address 1025", [&] { return s28.Read(handle, 1025, 0, buf); }, false},
      {"4442 protect 0+32", [&] { return s42.ReadProtect(handle, 0, 32, buf); }, true},
      {"4442 protect 31+2", [&] { return s42.ReadProtect(handle, 31, 2, buf); }, false},
      {"4442 protect 33+0", [&] { return s42.ReadProtect(handle, 33, 0, buf); }, false},
      {"4428 protect 0+1024", [&] { return s28.ReadProtect(handle, 0, 1024, buf); }, true},
      {"4428 protect 1023+2", [&] { return s28.ReadProtect(handle, 1023, 2, buf); }, false},
  };
  for (const auto& c : cases) {
    // A search from position 0 only matches at the start, so the first four characters of the
    // label choose the card. A new case needs a label that begins with its family.
    Insert(std::string(c.what).rfind("4442", 0) == 0 ? tdla32sim::MakeSle4442() : tdla32sim::MakeSle4428());
    int rc = c.call();
    EXPECT_EQ(rc, c.sent ? 0 : -14) << c.what;
    // A refusal with -14 must leave the journal empty, and an accepted call takes one request.
    EXPECT_EQ(Sent().size(), c.sent ? 1u : 0u) << c.what;
  }
}

TEST_F(MemoryCards, RequestsCarryEachFamilysFieldWidths) {
  unsigned char buf[64];
  Insert(tdla32sim::MakeSle4442());
  ASSERT_EQ(s42.Read(handle, 0x10, 3, buf), 0);
  // A fresh simulated 4442 holds its own address in these bytes, so the values show which address
  // was read.
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 3), (std::vector<uint8_t>{0x10, 0x11, 0x12}));
  Insert(tdla32sim::MakeSle4428());
  ASSERT_EQ(s28.Read(handle, 0x102, 2, buf), 0);
  auto q = Sent();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].command, 0x62);
  // Address and count both take two bytes, low byte first: 0x102 goes out as 02 01 and the count 2
  // as 02 00. The 4442 sends its address in one byte.
  EXPECT_EQ(q[0].data, (std::vector<uint8_t>{0x02, 0x01, 0x02, 0x00}));
  // The simulated 4428 holds five times the address, cut to eight bits: 258 * 5 is 0x50A, so the
  // byte is 0x0A.
  EXPECT_EQ(buf[0], static_cast<uint8_t>(0x102 * 5));
}

TEST_F(MemoryCards, ProtectionBitsExpandLeastSignificantFirst) {
  auto card = tdla32sim::MakeSle4442();
  // Bit 0 of byte 0 belongs to address 0. The 0x80 in the last byte is bit 7 of byte 3, so it
  // stands for address 31.
  card.protection = {0xFF, 0x00, 0x00, 0x80};
  Insert(card);
  unsigned char out[40];
  ASSERT_EQ(s42.ReadProtect(handle, 0, 9, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
  ASSERT_EQ(s42.ReadProtect(handle, 31, 1, out), 0);
  EXPECT_EQ(out[0], 1);
  auto big = tdla32sim::MakeSle4428();
  // Bit 6 of byte 127 belongs to address 127 * 8 + 6 = 1022, the ninth of the ten entries read
  // from 1014. The first two entries come from byte 126, which this test leaves at its default.
  big.protection[127] = 0x40;
  Insert(big);
  ASSERT_EQ(s28.ReadProtect(handle, 1014, 10, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10), (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_GT(sim[0].ReplyReports(), 1u);  // 128 bytes come chained
}

TEST_F(MemoryCards, HexTwins) {
  Insert(tdla32sim::MakeSle4428());
  char hex[64] = {0};
  ASSERT_EQ(s28.ReadHEX(handle, 10, 8, hex), 0);
  auto q = Sent();
  ASSERT_EQ(q.size(), 1u);
  // The 4428 ReadHEX takes address and count in hex characters and halves both: 10 and 8 become
  // address 5 and 4 bytes. Those bytes are 25, 30, 35 and 40, which is the text below.
  EXPECT_EQ(q[0].data, (std::vector<uint8_t>{0x05, 0x00, 0x04, 0x00}));
  EXPECT_STREQ(hex, "191E2328");
  ASSERT_EQ(s28.PowerOnHEX(handle, hex), 0);
  EXPECT_STREQ(hex, "92231091");

  Insert(tdla32sim::MakeSle4442());
  // The card refuses writes until its code has been verified. The journal is cleared afterwards so
  // that only the write is left in it.
  ASSERT_EQ(s42.VerifyHEX(handle, "FFFFFF"), 0);
  sim[0].ClearJournal();
  // Here the count is in bytes, not characters: 2 goes with the four characters "0AFF". The 4442
  // ReadHEX below counts bytes as well.
  ASSERT_EQ(s42.WriteHEX(handle, 0x40, 2, "0AFF"), 0);
  q = Sent();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].command, 0x53);
  EXPECT_EQ(q[0].data, (std::vector<uint8_t>{0x40, 0x02, 0x00, 0x0A, 0xFF}));
  ASSERT_EQ(s42.ReadHEX(handle, 0x3F, 3, hex), 0);
  EXPECT_STREQ(hex, "3F0AFF");
}

// One report has room for 25 data bytes, and the address and count fields come out of that. A 4442
// write spends one byte on the address and two on the count, which leaves 22. A 4428 write spends
// two on each, which leaves 21.
TEST_F(MemoryCards, EachFamilyChainsItsWritesAtItsOwnThreshold) {
  struct Case {
    const char* what;
    bool is4428, protect;
    int single;  // the most data bytes that still fit one report
  } cases[] = {{"4442 write", false, false, 22},
               {"4442 write-protect", false, true, 23},
               {"4428 write", true, false, 21},
               {"4428 write-protect", true, true, 21}};
  for (const auto& c : cases) {
    for (int n : {c.single, c.single + 1}) {
      // A fresh card for each length, because bytes protected in one round would stay protected in
      // the next.
      Insert(c.is4428 ? tdla32sim::MakeSle4428() : tdla32sim::MakeSle4442());
      const Sle& f = c.is4428 ? s28 : s42;
      ASSERT_EQ(f.VerifyHEX(handle, c.is4428 ? "FFFF" : "FFFFFF"), 0);
      sim[0].ClearJournal();
      std::vector<uint8_t> data(static_cast<size_t>(n));
      // Write-protect is refused unless the data equals what the card already holds, so the bytes
      // repeat the fresh contents: i on the 4442 and 5 * i on the 4428.
      for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>((c.is4428 ? 5 : 1) * i);
      int rc = c.protect ? f.WriteProtect(handle, 0, n, data.data()) : f.Write(handle, 0, n, data.data());
      EXPECT_EQ(rc, 0) << c.what << " " << n;
      ASSERT_EQ(Sent().size(), 1u);
      EXPECT_EQ(Sent()[0].reports, n == c.single ? 1u : 2u) << c.what << " " << n;
    }
  }
  // 24Cxx writes chain above 20 data bytes.
  for (int n : {20, 21}) {
    sim[0].ClearJournal();
    std::vector<uint8_t> data(static_cast<size_t>(n), 0x5A);
    auto write = lib.Get<int (*)(int, int, int, const unsigned char*, int)>("ICC_Reader_24c_Write");
    EXPECT_EQ(write(handle, 4, n, data.data(), 3), 0);
    EXPECT_EQ(Sent()[0].reports, n == 20 ? 1u : 2u);
  }
}

// The steps build on each other and on one card, so their order matters: each expected code
// depends on the tries, the code and the protection left by the calls before.
TEST_F(MemoryCards, SecurityCodeCountsAndRefusals) {
  Insert(tdla32sim::MakeSle4442());
  const unsigned char wrong[3] = {1, 2, 3}, right[3] = {0xFF, 0xFF, 0xFF}, next[3] = {0x12, 0x34, 0x56};
  const unsigned char data[2] = {9, 9};
  EXPECT_EQ(s42.Write(handle, 0x40, 2, data), -20);  // locked
  EXPECT_EQ(s42.ReadCount(handle), 3);
  // A wrong code costs one of the three tries, and the correct one below restores the count to 3.
  EXPECT_EQ(s42.Verify(handle, wrong), tdla32sim::kStatusWrongCode);
  EXPECT_EQ(s42.ReadCount(handle), 2);
  EXPECT_EQ(s42.Verify(handle, right), 0);
  EXPECT_EQ(s42.ReadCount(handle), 3);
  EXPECT_EQ(s42.Change(handle, next), 0);
  EXPECT_EQ(s42.ChangeHEX(handle, "123"), -14);  // short text: nothing sent
  // Power off ends the verified state. The old code is then refused and only the changed one, 12
  // 34 56, opens the card again.
  EXPECT_EQ(s42.PowerOff(handle), 0);
  EXPECT_EQ(s42.Verify(handle, right), tdla32sim::kStatusWrongCode);
  EXPECT_EQ(s42.VerifyHEX(handle, "123456"), 0);
  // A protected byte refuses the write.
  ASSERT_EQ(s42.WriteProtect(handle, 0, 1, data), -20);  // memory[0] is 0, not 9
  const unsigned char zero = 0;
  // Data equal to the stored 0 sets the protection, after which even a verified card refuses to
  // change this byte.
  ASSERT_EQ(s42.WriteProtect(handle, 0, 1, &zero), 0);
  EXPECT_EQ(s42.Write(handle, 0, 1, data), -20);
  // Forces a failing status for command 0x58, the count request, so that ReadCount has to report
  // -1 instead of a number of tries.
  sim[0].Edit([](Script& s) { s.statusOf = {{0x58, 0x02}}; });
  EXPECT_EQ(s42.ReadCount(handle), -1);
}

TEST_F(MemoryCards, StatusAndMarkerCodes) {
  Insert(tdla32sim::MakeSle4442());
  unsigned char buf[64];
  // Wrong family in the slot: the status byte comes back as it is.
  EXPECT_EQ(s28.PowerOn(handle, buf), tdla32sim::kStatusNoCard);
  EXPECT_EQ(s28.Read(handle, 0, 1, buf), tdla32sim::kStatusNoCard);
  // A refused write gives -20 whatever the status byte was, unlike power on and read, which pass
  // the status through.
  EXPECT_EQ(s28.Write(handle, 0, 1, buf), -20);
  // The 0x02 in byte 1 marks it as a single, last report, so what these cases exercise is the 0x03
  // at the start of its frame.
  tdla32sim::Report bad{};
  bad[1] = 0x02;
  bad[2] = 0x03;
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
  } cases[] = {
      {"4442 power on", [&] { return s42.PowerOn(handle, buf); }, -100},
      {"4442 read", [&] { return s42.Read(handle, 0, 1, buf); }, -100},
      {"4442 write-protect short", [&] { return s42.WriteProtect(handle, 0, 1, buf); }, -100},
      {"4442 write-protect chained", [&] { return s42.WriteProtect(handle, 0, 24, buf); }, -1},
      {"4428 write-protect", [&] { return s28.WriteProtect(handle, 0, 1, buf); }, -100},
      {"4428 read-protect", [&] { return s28.ReadProtect(handle, 0, 1, buf); }, 0},
      {"4442 read-protect", [&] { return s42.ReadProtect(handle, 0, 1, buf); }, -100},
      {"handle", [&] { return s42.PowerOn(handle + 1000, buf); }, -12},
  };
  // The calls above may have written to the buffer, which is the data for the write-protect cases.
  memset(buf, 0, sizeof(buf));
  for (const auto& c : cases) {
    sim[0].Edit([&](Script& s) { s.nextReplies = {bad}; });
    EXPECT_EQ(c.call(), c.code) << c.what;
    // A call that stops at a bad handle does not use up the queued reply, so it is removed by hand
    // to keep it out of later exchanges.
    sim[0].Edit([&](Script& s) { s.nextReplies.clear(); });
  }
}

TEST_F(MemoryCards, EepromReadsAndWrites) {
  auto on = lib.Get<int (*)(int, unsigned char*, int)>("ICC_Reader_24c_PowerOn");
  auto off = lib.Get<int (*)(int, int)>("ICC_Reader_24c_PowerOff");
  auto read = lib.Get<int (*)(int, int, int, unsigned char*, int)>("ICC_Reader_24c_Read");
  auto write = lib.Get<int (*)(int, int, int, const unsigned char*, int)>("ICC_Reader_24c_Write");
  unsigned char buf[64] = {0};
  EXPECT_EQ(on(handle, buf, 7), 0);
  // The terminal's answer repeats the card type in its second byte.
  EXPECT_EQ(buf[1], 7);
  const unsigned char data[3] = {1, 2, 3};
  EXPECT_EQ(write(handle, 0x300, 3, data, 7), 0);
  EXPECT_EQ(read(handle, 0x2FF, 5, buf, 7), 0);
  // The read starts one byte before the written range and ends one after it, so the 0xFF at either
  // end shows that the neighbours were not changed.
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{0xFF, 1, 2, 3, 0xFF}));
  auto q = sim[0].Requests();
  // Card type first, then address 0x2FF and count 5, each in two bytes with the low byte first.
  EXPECT_EQ(q.back().data, (std::vector<uint8_t>{7, 0xFF, 0x02, 0x05, 0x00}));
  sim[0].ClearJournal();
  // Negative values are caught before anything is sent, as the empty journal below confirms.
  EXPECT_EQ(read(handle, -1, 1, buf, 7), -14);
  EXPECT_EQ(read(handle, 0, -1, buf, 7), -14);
  EXPECT_TRUE(sim[0].Requests().empty());
  // Two bytes from address 2047 run past 2048. This gives the code of a refused write, -20, and
  // not the -14 of the range check.
  EXPECT_EQ(write(handle, 2047, 2, data, 7), -20);
  EXPECT_EQ(off(handle, 7), 0);
  EXPECT_EQ(off(-3, 7), -12);
}

// Each try sends one power-on command, 0x74 for a CPU card, 0x60 for the 4428 and 0x50 for the
// 4442, and the search stops at the first that answers. The list of commands therefore proves both
// the order and the early stop.
TEST_F(MemoryCards, CardTypeDetectionTriesCpuThen4428Then4442) {
  auto detect = lib.Get<int (*)(int)>("ICC_Reader_DisCardType");
  struct Case {
    const char* what;
    int type;
    bool cpu;
    int expected;
    std::vector<uint8_t> commands;
  } cases[] = {
      {"cpu", 0, true, 1, {0x74}},
      {"4428", 4428, false, 2, {0x74, 0x60}},
      {"4442", 4442, false, 3, {0x74, 0x60, 0x50}},
      {"none", 0, false, 0, {0x74, 0x60, 0x50}},
  };
  for (const auto& c : cases) {
    Insert(c.type == 4428 ? tdla32sim::MakeSle4428() : c.type == 4442 ? tdla32sim::MakeSle4442() : tdla32sim::SleCard{});
    // Has to follow Insert(), which clears the CPU card answers. An empty SleCard leaves the slot
    // without a memory card, so only this answer can be found.
    if (c.cpu) sim[0].Edit([](Script& s) { s.contactAtr[0x0C] = {0x3B, 0x02, 0x11, 0x22}; });
    EXPECT_EQ(detect(handle), c.expected) << c.what;
    std::vector<uint8_t> commands;
    for (const auto& r : Sent()) commands.push_back(r.command);
    EXPECT_EQ(commands, c.commands) << c.what;
  }
  // A bad handle looks like an empty slot: 0, not a negative error code.
  EXPECT_EQ(detect(-1), 0);
}

}  // namespace
