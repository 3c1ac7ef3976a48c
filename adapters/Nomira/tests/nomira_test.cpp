// Nomira through its library, as a caller loads it, over the YuIDCard_RFID
// stand-in's script and journal.
#include "Nomira.h"

#include <ck_test/test_env.h>
#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "build_copy.h"
#include "stand_in_script.h"

namespace {

// The exports as plain function pointers, filled by NomiraTest::Load; the member types also serve
// as the types for the symbol lookup.
struct NomiraCalls {
  int (*open)() = nullptr;
  int (*close)() = nullptr;
  int (*detect)() = nullptr;
  int (*read)(IDCardInfo*) = nullptr;
  int (*powerOn)() = nullptr;
  int (*powerOff)() = nullptr;
  int (*sendApdu)() = nullptr;
};

// The expected bytes go through the same code page conversion as the record's text, so the tests
// can be written in UTF-8.
std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::Utf8ToWide(utf8), CP_ACP); }

// A field of the record up to its first NUL (or its whole size).
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
// Passes the member's own size along, so a field that is full and has no terminator is not read
// past its end.
#define FIELD(info, member) Field((info).member, sizeof((info).member))

// Loading is left to each test, because some have to set up the script, the folder or the
// environment before the library's constructor runs.
class NomiraTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The library is unloaded before the search path is taken back; the pointers in c_ are dead
    // from here on.
    lib_.reset();
    unsetenv("W32_DLL_PATH");
  }
  // Without a folder the library comes from the build directory, otherwise from a copy in that
  // folder. It uses ASSERT, which only leaves this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Load(const std::string& folder = "") {
    std::string path = folder.empty() ? ck_test::BinDir() + "/libNomira.so" : folder + "/libNomira.so";
    lib_ = std::make_unique<ck_test::Library>(path);
    ASSERT_TRUE(lib_->ok()) << lib_->error();
#define NOMIRA_BIND(var, name)                \
  c_.var = lib_->Get<decltype(c_.var)>(name); \
  ASSERT_TRUE(c_.var != nullptr) << name
    NOMIRA_BIND(open, "OpenDevice");
    NOMIRA_BIND(close, "CloseDevice");
    NOMIRA_BIND(detect, "DetectIDCard");
    NOMIRA_BIND(read, "GetIDCardInfo");
    NOMIRA_BIND(powerOn, "PowerOn");
    NOMIRA_BIND(powerOff, "PowerOff");
    NOMIRA_BIND(sendApdu, "SendApdu");
#undef NOMIRA_BIND
  }

  adapter_test::StandInScript script_{"YUIDCARD_RFID_SCRIPT"};
  std::unique_ptr<ck_test::Library> lib_;
  NomiraCalls c_;
};

// The reader's 159 is turned into 0 and every other answer is passed on, so a reader's 0 also
// comes out as 0.
TEST_F(NomiraTest, CardPresenceIsZero) {
  ASSERT_NO_FATAL_FAILURE(Load());
  const struct {
    int reader, answer;
  } cases[] = {{159, 0}, {0, 0}, {1, 1}, {128, 128}, {-3, -3}};
  for (const auto& c : cases) {
    // The script is rewritten while the library stays loaded; the next call already answers by the
    // new value.
    script_.Write("detect = " + std::to_string(c.reader) + "\n");
    EXPECT_EQ(c_.detect(), c.answer) << c.reader;
  }
  script_.Write("open = 7\n");
  EXPECT_EQ(c_.open(), 7);
  EXPECT_EQ(c_.close(), 0);
  EXPECT_EQ(c_.powerOn(), 0);
  EXPECT_EQ(c_.powerOff(), 0);
  EXPECT_EQ(c_.sendApdu(), 0);
}

TEST_F(NomiraTest, ReadPlacesEveryFieldAndThePhoto) {
  ASSERT_NO_FATAL_FAILURE(Load());
  script_.Write(
      "name = 李四\nsex = 女\nnation = 汉\nbirth = 19851231\naddress = 上海市黄浦区中山东一路1号\n"
      "id = 310101198512311234\nauthority = 上海市公安局\nvalid_from = 20150101\nvalid_to = 20350101\n");
  IDCardInfo info{};
  ASSERT_EQ(c_.read(&info), 0);
  EXPECT_EQ(FIELD(info, name), Gbk("李四"));
  EXPECT_EQ(FIELD(info, sex), Gbk("女"));
  EXPECT_EQ(FIELD(info, nation), Gbk("汉"));
  EXPECT_EQ(FIELD(info, birthDate), "19851231");
  EXPECT_EQ(FIELD(info, address), Gbk("上海市黄浦区中山东一路1号"));
  EXPECT_EQ(FIELD(info, idNumber), "310101198512311234");
  EXPECT_EQ(FIELD(info, authority), Gbk("上海市公安局"));
  EXPECT_EQ(FIELD(info, validFrom), "20150101");
  EXPECT_EQ(FIELD(info, validTo), "20350101");
  // The record's own offsets, as callers of the Windows build read them.
  const auto* bytes = reinterpret_cast<const char*>(&info);
  // The places before idNumber add up to 30 + 16 + 32 + 16 + 70 = 164 bytes; idNumber, authority
  // and validFrom add 36 + 30 + 16, which puts validTo at 246.
  EXPECT_EQ(std::string(bytes + 164, 18), "310101198512311234");
  EXPECT_EQ(std::string(bytes + 246, 8), "20350101");
  // Short fields of a zeroed record stay terminated.
  EXPECT_EQ(info.name[std::strlen(Gbk("李四").c_str())], '\0');
  EXPECT_EQ(info.validTo[8], '\0');

  std::string photo = FIELD(info, photoPath);
  ASSERT_FALSE(photo.empty());
  EXPECT_EQ(photo.substr(photo.size() - 4), ".bmp");
  EXPECT_EQ(std::filesystem::file_size(w32::ToHostPath(photo)), 38862u);
  // The path the reader was given must be the one the record reports, and the card must have been
  // read exactly once.
  EXPECT_EQ(script_.Lines("ReadIDCard"), std::vector<std::string>{"ReadIDCard " + photo + " -> 0"});
}

TEST_F(NomiraTest, LongTextIsCutAtACharacterBoundary) {
  ASSERT_NO_FATAL_FAILURE(Load());
  // "a" and 35 Chinese characters: 71 bytes in GBK for a 70-byte field.
  std::string address = "a";
  for (int i = 0; i < 35; ++i) address += "中";
  script_.Write("address = " + address + "\nname = 欧阳娜娜娜娜娜娜娜娜娜娜娜娜娜\n");
  IDCardInfo info{};
  ASSERT_EQ(c_.read(&info), 0);
  std::string placed = FIELD(info, address);
  // "a" and 34 characters make 69 bytes; the 35th would need bytes 70 and 71, so it is dropped
  // whole and the last byte of the field stays zero.
  EXPECT_EQ(placed, Gbk(address.c_str()).substr(0, 69));
  EXPECT_EQ(info.address[69], '\0');
  // Fifteen characters fill the 30-byte name exactly.
  EXPECT_EQ(std::string(info.name, 30), Gbk("欧阳娜娜娜娜娜娜娜娜娜娜娜娜娜"));
}

// The fields are placed even after a failed read, so the record stays empty only because the
// reader left the zeroed buffer alone. The photo path is copied for result 0 only.
TEST_F(NomiraTest, FailedReadLeavesTheRecordEmpty) {
  ASSERT_NO_FATAL_FAILURE(Load());
  script_.Write("read = 5\n");
  IDCardInfo info{};
  EXPECT_EQ(c_.read(&info), 5);
  IDCardInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  EXPECT_EQ(c_.read(nullptr), -1);
}

TEST_F(NomiraTest, WithoutItsReaderLibraryCallsAnswerMissing) {
  std::string folder = ck_test::MakeTempDir("kit");
  adapter_test::CopyBuilt(folder, {"libNomira.so"});
  // The search path names a CardRFID folder, yet the load must fail: Nomira asks for the reader by
  // a full path below its own folder, and this copy has none there.
  setenv("W32_DLL_PATH", (ck_test::BinDir() + "/CardRFID").c_str(), 1);
  // Capturing starts before Load, since the message is printed while the library is being loaded.
  testing::internal::CaptureStdout();
  ASSERT_NO_FATAL_FAILURE(Load(folder));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadLibrary failed\n");
  IDCardInfo info{};
  EXPECT_EQ(c_.open(), -99);
  EXPECT_EQ(c_.detect(), -99);
  EXPECT_EQ(c_.read(&info), -99);
  // CloseDevice drops the reader's answer, so even a missing library gives 0 here.
  EXPECT_EQ(c_.close(), 0);
  EXPECT_EQ(c_.powerOn(), 0);
}

// The reader library loads but lacks one function: only the call that needs it answers -99, and
// the others keep working.
TEST_F(NomiraTest, MissingEntryPointAnswersMissing) {
  script_.Write("missing = ReadIDCard\n");
  ASSERT_NO_FATAL_FAILURE(Load());
  IDCardInfo info{};
  EXPECT_EQ(c_.read(&info), -99);
  EXPECT_EQ(c_.detect(), 0);
}

}  // namespace
