// The reader library as callers load it, against the simulated GA 467
// module plugged into this process's HID backend.
#include "exports.h"

#include <idcard_decoder/decoder_input.h>
#include <idmodule_sim/module.h>

#include "card_photo.h"

#include <ck_test/dynamic_exports.h>
#include <ck_test/forked_check.h>
#include <ck_test/second_user.h>
#include <ck_test/standard_error.h>
#include <ck_test/test_env.h>

#include <hidkit/socket_server.h>

#include <w32/hid_virtual.h>
#include <w32/testing/ui.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using idmodule::Bytes;

constexpr int kVendor = 0x1A2B, kProduct = 0x3C4D;

// Looks an export up in `lib`, which must be in scope where the macro is used; the function type
// comes from the declaration in exports.h.
#define P(name) lib.Get<decltype(&::name)>(#name)

// A file that cannot be opened gives empty bytes, so comparing it with expected contents fails
// without a separate existence check.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::wstring> Messages() {
  std::vector<std::wstring> out;
  for (const auto& e : w32::testing::PromptJournal()) out.push_back(e.request.text);
  return out;
}

// Loads the library next to a simulated module in the same process. Each test works in its own
// temporary directory, because Read_ContentHID writes bare file names into the current one.
class PeloxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    dir = ck_test::MakeTempDir("pelox");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Cuts the wait for a report to 300 ms, so that the tests with a stalled module end quickly.
    setenv("PELOX_REPORT_WAIT_MS", "300", 1);
    w32::testing::ClearPromptJournal();
  }
  void TearDown() override {
    // Closes the library's handles while the device is still plugged in.
    P(CloseCommHID)();
    w32::hid::UnplugVirtualDevice(plugged);
    unsetenv("IDCARD_SCRIPT");
  }
  // Brings the reader to the state after a successful find and select, then clears the journal so
  // that a test sees only the commands it causes itself.
  void Open() {
    ASSERT_EQ(P(InitCommHID)(kVendor | 0x7FFF0000, kProduct), 1);  // only the low 16 bits count
    ASSERT_EQ(P(AuthenticateHID)(), 1);
    module->ClearJournal();
  }
  // Must run before the read or photo call it is meant to steer; TearDown takes the variable away
  // again.
  void ScriptDecoder(const std::string& text) {
    std::string path = dir + "/idcard_script.txt";
    std::ofstream(path) << text;
    setenv("IDCARD_SCRIPT", path.c_str(), 1);
  }
  // Members are initialised in the order of declaration, so the module must stand before
  // `plugged`, which hands it to the HID backend.
  std::shared_ptr<idmodule::IdModule> module = std::make_shared<idmodule::IdModule>(kVendor, kProduct);
  int plugged = w32::hid::PlugVirtualDevice(module);
  ck_test::Library lib{ck_test::BinDir() + "/libPeloxGambitDll.so"};
  std::string dir;
};

// Type 2 reads the card without calling the decoder, which is enough to see the read frame. Find
// and select come last here because Open has cleared its own two from the journal.
TEST_F(PeloxTest, TheFiveFramesAsSent) {
  Open();
  unsigned char text[64];
  char sam[64];
  P(Read_ContentHID)(2);
  P(Read_ContentHID)(3);
  P(GetSAMIDHID)(sam);
  P(AuthenticateHID)();
  std::vector<std::string> sent;
  // Journal lines that start with '>' are the sent frames; the first two characters are dropped to
  // leave the hex bytes.
  for (const std::string& line : module->Journal())
    if (line[0] == '>') sent.push_back(line.substr(2));
  const std::string head = "02 00 11 06 00 AA AA AA 96 69 00 03 ";
  std::vector<std::string> want = {head + "30 10 23 40 03", head + "30 03 30 40 03", head + "12 FF EE 40 03",
                                   head + "20 01 22 40 03", head + "20 02 21 40 03"};
  EXPECT_EQ(sent, want);
  (void)text;
}

// A fingerprint on the card changes the result of type 1 from 1 to 3, but type 2 still gives 1,
// since it returns before the decoder and fingerprint steps. Types 0 and 4 are refused.
TEST_F(PeloxTest, ReadsOfEachType) {
  Open();
  Bytes fingerprint(1024);
  // The pattern makes a shifted block visible: byte 36 is 252 and byte 37 is 259 - 256 = 3.
  for (size_t i = 0; i < fingerprint.size(); ++i) fingerprint[i] = static_cast<uint8_t>(i * 7);
  idmodule::IdCard card;
  struct Case {
    int type;
    bool withFingerprint;
    int want;
  } cases[] = {{1, false, 1}, {1, true, 3}, {2, true, 1}, {0, false, -5}, {4, false, -5}};
  for (const auto& c : cases) {
    // Files of the previous case would otherwise satisfy the existence checks of this one.
    for (const char* f : {"wz.txt", "xp.wlt", "zp.wlt", "fp.dat", "zp.bmp"}) unlink(f);
    module->Edit([&](idmodule::ModuleState& s, idmodule::ModuleFaults&) {
      s.card.fingerprint = c.withFingerprint ? fingerprint : Bytes();
    });
    module->ClearJournal();
    EXPECT_EQ(P(Read_ContentHID)(c.type), c.want) << c.type;
    // A refused type must not reach the module at all.
    if (c.want == -5) {
      EXPECT_TRUE(module->Commands().empty());
      continue;
    }
    EXPECT_EQ(ReadAll("wz.txt"), idmodule::TextBlock(card)) << c.type;
    EXPECT_EQ(ReadAll("xp.wlt"), idmodule::PhotoBlock(card)) << c.type;
    // Holds for both types: type 1 deletes the decoder's input after a successful decode, type 2
    // does not write it.
    EXPECT_FALSE(Exists("zp.wlt"));
    EXPECT_EQ(Exists("fp.dat"), c.want == 3) << c.type;
    if (c.want == 3) EXPECT_EQ(ReadAll("fp.dat"), fingerprint);
    if (c.type == 1) EXPECT_EQ(ReadAll("zp.bmp"), card_photo::ToBitmapFile(card.picture));
  }
}

// Text and raw photo are written before the decoder runs, so they exist although the read gives 0.
// The decoder's input is kept as well, and must equal what BuildDecoderInput makes from the card's
// photo block.
TEST_F(PeloxTest, DecoderFailureKeepsItsInput) {
  Open();
  ScriptDecoder("result = 0\n");
  EXPECT_EQ(P(Read_ContentHID)(1), 0);
  EXPECT_TRUE(Exists("wz.txt"));
  EXPECT_TRUE(Exists("xp.wlt"));
  Bytes input = ReadAll("zp.wlt");
  ASSERT_EQ(input.size(), 1024u);
  Bytes raw = idmodule::PhotoBlock(idmodule::IdCard{});
  auto want = idcard_decoder::BuildDecoderInput(raw.data(), raw.size());
  EXPECT_EQ(0, memcmp(input.data(), want.data(), want.size()));
  EXPECT_EQ(input[0], 'W');
  EXPECT_EQ(input[6], raw[10] ^ idcard_decoder::kDecoderInputMask);
  EXPECT_FALSE(Exists("fp.dat"));
}

// Faults at different depths end in the same -7, and no file may be written. A length of 0xFFFF is
// refused at the first payload, 1400 fits the 2400-byte limit but more bytes are awaited than
// arrive, and 1306 is received whole but is neither of the two accepted sizes.
TEST_F(PeloxTest, RepliesThatFail) {
  Open();
  Bytes good = idmodule::IdModule::Frame(0, 0, 0x90, Bytes(6 + 256 + 1024, 0));
  struct Case {
    const char* what;
    std::function<void(idmodule::ModuleState&, idmodule::ModuleFaults&)> edit;
  } cases[] = {
      {"wrong start", [](auto&, auto& f) { f.wrongStart = true; }},
      {"status 91", [&](auto& s, auto&) { s.readReply = idmodule::IdModule::Frame(0, 0, 0x91, Bytes(6 + 1280)); }},
      {"length 1306", [&](auto& s, auto&) { s.readReply = idmodule::IdModule::Frame(0, 0, 0x90, Bytes(6 + 1281)); }},
      {"oversized length", [](auto&, auto& f) { f.lengthField = 0xFFFF; }},
      {"false length", [](auto&, auto& f) { f.lengthField = 1400; }},  // more than is sent: the wait ends
      {"short reply", [](auto&, auto& f) { f.cutReply = 700; }},
      {"stalled", [](auto&, auto& f) { f.stalled = true; }},
  };
  for (const auto& c : cases) {
    unlink("wz.txt");
    // Back to the defaults first, or the faults of earlier cases would add up and hide which one
    // caused the failure.
    module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults& f) {
      s = idmodule::ModuleState{};
      f = idmodule::ModuleFaults{};
    });
    module->Edit(c.edit);
    // A reply refused at its first payload leaves later reports unread; they must not be taken for
    // the start of the next reply.
    module->FlushInput();
    EXPECT_EQ(P(Read_ContentHID)(1), -7) << c.what;
    EXPECT_FALSE(Exists("wz.txt")) << c.what;
  }
  // The stalled read told the user, with the time-out's code.
  std::vector<std::wstring> shown = Messages();
  // Stops the test here when nothing was shown, because back() on an empty vector is undefined.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), L"读取失败，错误代码：1460");
  (void)good;
}

// Without an open device both calls fail at the missing write handle, with a message and before
// anything is sent. Closing gives 1 whether or not something was open.
TEST_F(PeloxTest, BeforeInitAndCloseTwice) {
  EXPECT_EQ(P(Read_ContentHID)(1), -7);
  EXPECT_EQ(P(AuthenticateHID)(), -6);
  std::vector<std::wstring> shown = Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), L"无效的写报告句柄!");
  EXPECT_EQ(P(InitCommHID)(kVendor, kProduct + 1), 0);
  EXPECT_EQ(P(CloseCommHID)(), 1);
  EXPECT_EQ(P(CloseCommHID)(), 1);
  // A second open closes the first one's handles and still works.
  EXPECT_EQ(P(InitCommHID)(kVendor, kProduct), 1);
  EXPECT_EQ(P(InitCommHID)(kVendor, kProduct), 1);
  EXPECT_EQ(P(AuthenticateHID)(), 1);
  // With no card the find command does not get its 0x9F, so select is not sent.
  module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults&) { s.cardPresent = false; });
  EXPECT_EQ(P(AuthenticateHID)(), -6);
}

// A card without an appended address is an answer of its own, 2, and leaves no file; once the
// address is set, the 70-byte field is stored as it came.
TEST_F(PeloxTest, AppendedAddress) {
  Open();
  EXPECT_EQ(P(Read_ContentHID)(3), 2);
  EXPECT_FALSE(Exists("newadd.txt"));
  module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults&) { s.card.appendedAddress = L"北京市西城区"; });
  EXPECT_EQ(P(Read_ContentHID)(3), 1);
  idmodule::IdCard card;
  card.appendedAddress = L"北京市西城区";
  EXPECT_EQ(ReadAll("newadd.txt"), idmodule::AddressField(card));
}

TEST_F(PeloxTest, ReadIntoADirectoryWithOrWithoutBackslash) {
  Open();
  std::string sub = dir + "/out";
  mkdir(sub.c_str(), 0700);
  for (std::string given : {sub, sub + "\\"}) {
    // Removes the file of the first spelling, so that the second has to write it anew.
    unlink((sub + "/wz.txt").c_str());
    EXPECT_EQ(P(Read_Content_PathHID)(given.c_str(), 2), 1) << given;
    EXPECT_EQ(ReadAll(sub + "/wz.txt").size(), 256u) << given;
  }
  // The prefix is 1 + 250 characters plus the added backslash, 252; with the 10 of newadd.txt and
  // the terminator that is 263, over the limit of 257.
  std::string tooLong = "/" + std::string(250, 'd');
  EXPECT_EQ(P(Read_Content_PathHID)(tooLong.c_str(), 2), -4);
  // This path is short enough; the -4 comes from the first file that cannot be created.
  EXPECT_EQ(P(Read_Content_PathHID)((dir + "/missing").c_str(), 2), -4);
  EXPECT_EQ(P(Read_Content_PathHID)(sub.c_str(), 0), -5);
}

TEST_F(PeloxTest, ModuleNumber) {
  Open();
  char buffer[64];
  ASSERT_EQ(P(GetSAMIDHID)(buffer), 1);
  EXPECT_STREQ(buffer, "05.01-00000123-2000000001-3000000002");
  EXPECT_EQ(strlen(buffer) + 1, 37u);
  // 100 does not fit the two digits of the first field, so the call must fail and leave the buffer
  // as it was.
  module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults&) { s.samId.a = 100; });
  strcpy(buffer, "kept");
  EXPECT_EQ(P(GetSAMIDHID)(buffer), 0);
  EXPECT_STREQ(buffer, "kept");
  // Puts the first field back in range, so that the stall alone explains the second failure.
  module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults& f) {
    s.samId.a = 5;
    f.stalled = true;
  });
  EXPECT_EQ(P(GetSAMIDHID)(buffer), 0);
  EXPECT_STREQ(buffer, "kept");
}

// Needs no Open: the call works on files and the decoder only. The picture appears beside the
// input, and the input is gone after success and failure alike.
TEST_F(PeloxTest, GetPhotoAlwaysDeletesItsInput) {
  Bytes raw = idmodule::PhotoBlock(idmodule::IdCard{});
  std::string path = dir + "/photo.wlt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size());
  EXPECT_EQ(P(GetPhotoHID)(path.c_str()), 1);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadAll(dir + "/photo.bmp"), card_photo::ToBitmapFile(idmodule::IdCard{}.picture));
  std::ofstream(path, std::ios::binary) << "short";  // missing bytes count as 0
  ScriptDecoder("result = 0\n");
  EXPECT_EQ(P(GetPhotoHID)(path.c_str()), -8);
  EXPECT_FALSE(Exists(path));
  // The failed decode before this has deleted the file, so now it cannot be opened.
  EXPECT_EQ(P(GetPhotoHID)(path.c_str()), -9);
}

// The lengths are two GBK bytes per character: 15 characters make 30, 12 make 24. The second
// argument must stay untouched.
TEST_F(PeloxTest, MakerTextsInGbk) {
  char model[16], kind[64], maker[64];
  int untouched = 42;
  P(MfrInfo)(model, &untouched, kind, maker);
  EXPECT_STREQ(model, "QRT-700K");
  EXPECT_EQ(strlen(kind), 30u);
  EXPECT_EQ(std::string(kind), w32::WideToMultiByte(L"开通居民身份证网上功能专用机具", 936));
  EXPECT_EQ(strlen(maker), 24u);
  EXPECT_EQ(untouched, 42);
}

// Compares whole sets, so an extra visible symbol fails the test just as a missing one does.
TEST(PeloxExports, NmShowsExactlyTheEntryPoints) {
  const std::set<std::string> want = {"InitCommHID",         "CloseCommHID", "AuthenticateHID",
                                      "Read_ContentHID",     "GetSAMIDHID",  "GetPhotoHID",
                                      "Read_Content_PathHID", "MfrInfo"};
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libPeloxGambitDll.so"), want);
}

// A NEEDED entry makes the loader bring in the decoder together with the library, which a lookup
// at run time would not show here.
TEST(PeloxExports, TheDecoderIsBoundAtLoadTime) {
  std::string cmd = "readelf -d " + ck_test::BinDir() + "/libPeloxGambitDll.so";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char line[512];
  while (fgets(line, sizeof line, p)) out += line;
  pclose(p);
  EXPECT_NE(out.find("NEEDED") , std::string::npos);
  EXPECT_NE(out.find("[libIDCard.so]"), std::string::npos);
}

// A reader whose device this user may not open answers as no reader would
// (InitCommHID gives 0), and standard error tells which device and why.
// Root passes every mode, so as root the call runs as the second user.
TEST(PeloxOpenFailures, AReaderThisUserMayNotOpenIsToldAbout) {
  const std::string dir = ck_test::SecondUser::SharedFolder("peloxhid");
  setenv("W32_VIRTUAL_HID", dir.c_str(), 1);
  hidkit::SocketServer server(dir + "/reader.hid", std::make_shared<idmodule::IdModule>(kVendor, kProduct));
  ASSERT_TRUE(server.ok());
  // As root, owner-only access shuts out the second user; otherwise this user owns the file, and
  // only mode 0 keeps the owner out.
  ASSERT_EQ(chmod(server.path().c_str(), geteuid() == 0 ? 0600 : 0), 0);
  const std::string errors = dir + "/stderr.txt";
  // The change of user cannot be undone, so it happens in a child process and leaves the other
  // tests alone.
  EXPECT_TRUE(ck_test::InForkedProcess([&] {
    // The group must change first: after setuid the process no longer has the right to change it.
    if (geteuid() == 0 && (setgid(ck_test::SecondUser::kGid) != 0 || setuid(ck_test::SecondUser::kUid) != 0))
      return false;
    ck_test::Library lib{ck_test::BinDir() + "/libPeloxGambitDll.so"};
    int opened = -1;
    std::string told = ck_test::StandardErrorOf(errors, [&] { opened = P(InitCommHID)(kVendor, kProduct); });
    return opened == 0 && told == "PeloxGambitDll: cannot open " + dir + "/reader.hid (1a2b:3c4d): permission denied\n";
  }));
  // The child hands back only a yes or no; reading its error file again here lets a failure show
  // the actual text.
  std::ifstream in(errors);
  std::string told((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(told.find("permission denied"), std::string::npos) << told;
  unsetenv("W32_VIRTUAL_HID");
}

}  // namespace
