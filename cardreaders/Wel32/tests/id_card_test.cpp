// Resident ID card reading against the simulated ID card module: the
// decoded record, its accessors, the answer-body edge cases and the photo
// exports through the wltrs stand-in.
#include "wel32_fixture.h"

#include "card_photo.h"

#include <w32/fs.h>
#include <w32/text.h>

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace wel32test {
namespace {

// The literals here are UTF-8 while the library answers in code page 936, so expected texts pass
// through wide characters to be comparable byte for byte.
std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936); }

// The answer body of the default card with the photo length field and the
// body cut or grown to `size` bytes.
Bytes Body(size_t size, uint16_t photoLength = 1024) {
  Bytes body = idmodule::AnswerBody(idmodule::IdCard{});
  // The photo length is stored high byte first: 1024 becomes 4, 0 and 500 becomes 1, 0xF4. It is
  // set before the resize, so it can promise more photo than the body holds.
  body[5] = static_cast<uint8_t>(photoLength >> 8);
  body[6] = static_cast<uint8_t>(photoLength);
  body.resize(size, 0);
  return body;
}

// Counts the entries in the temporary folder whose names start with the export prefix, so a test
// can see that each export removed its own. A folder that cannot be opened counts as 0.
size_t PhotoFoldersLeft() {
  char temp[MAX_PATH + 1] = {0};
  DWORD n = GetTempPathA(sizeof temp, temp);
  size_t count = 0;
  if (DIR* d = opendir(std::string(temp, n).c_str())) {
    while (dirent* e = readdir(d)) count += strncmp(e->d_name, "wel32-photo-", 12) == 0;
    closedir(d);
  }
  return count;
}

class IdCardTest : public UsbTest {
 protected:
  void TearDown() override {
    // The decoder script is an environment variable and would outlive the test. It is cleared here
    // so that a failed assertion in the photo test cannot leave later tests with a refusing
    // decoder.
    unsetenv("WLTRS_SCRIPT");
    UsbTest::TearDown();
  }
  // Returns the id of a new card record, or -1 when the read fails. Each id obtained is handed
  // back through DC_end_i_d.
  int Start() { return W(DC_start_i_d)(handle); }
  std::string Text(int (*query)(int, char*), int id) {
    char out[1100];
    // The fill makes the terminator count: the returned string ends where the query put its zero,
    // so a missing one shows up as trailing x characters.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(query(id, out), 0);
    return out;
  }
};

TEST_F(IdCardTest, ReadsAndDecodesTheCard) {
  int id = Start();
  ASSERT_NE(id, -1);
  auto sent = SentCommands(*terminal);
  // A read takes exactly two commands, 0x53 and then 0x01 with no data. A retry or an extra
  // request would change the count.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].command, 0x53);
  EXPECT_EQ(sent[1].command, 0x01);
  EXPECT_TRUE(sent[1].data.empty());
  EXPECT_EQ(Text(W(DC_i_d_query_name_2), id), Gbk("张三"));
  EXPECT_EQ(Text(W(DC_i_d_query_sex_2), id), Gbk("男"));
  EXPECT_EQ(Text(W(DC_i_d_query_nation_2), id), Gbk("汉族"));
  EXPECT_EQ(Text(W(DC_i_d_query_birth_2), id), "19900101");
  EXPECT_EQ(Text(W(DC_i_d_query_address_2), id), Gbk("北京市东城区景山前街4号"));
  EXPECT_EQ(Text(W(DC_i_d_query_id_number_2), id), "11010119900101001X");
  EXPECT_EQ(Text(W(DC_i_d_query_department_2), id), Gbk("北京市公安局东城分局"));
  EXPECT_EQ(Text(W(DC_i_d_query_expire_day_2), id), "2020010120400101");
  EXPECT_EQ(W(DC_i_d_query_photo_len)(id), 1024);
  EXPECT_EQ(W(DC_i_d_query_nationID)(id), 1);
  // The pointer accessors read through their int.
  auto at = [](int address) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(address)); };
  EXPECT_STREQ(at(W(DC_i_d_query_id_number)(id)), "11010119900101001X");
  EXPECT_STREQ(at(W(DC_i_d_query_expire_day)(id)), "2020010120400101");
  EXPECT_EQ(Gbk("张三"), at(W(DC_i_d_query_name)(id)));
  Bytes photo = idmodule::PhotoBlock(idmodule::IdCard{});
  EXPECT_EQ(0, memcmp(at(W(DC_i_d_query_photo)(id)), photo.data(), photo.size()));
  W(DC_end_i_d)(id);
  // Once ended, the id is unknown again and its queries give 0 instead of an old pointer.
  EXPECT_EQ(W(DC_i_d_query_name)(id), 0);
}

// Of these sexes only "1" gives 男, and 2, 0 and 9 all give 女. Nation 60 has no name, so its text
// is a single space and its number 0 and not 60.
TEST_F(IdCardTest, NationAndSexSpellings) {
  struct Case {
    const wchar_t *nation, *sex;
    const char *nationText, *sexText;
    int nationId;
  } cases[] = {
      {L"01", L"1", "汉族", "男", 1},
      {L"98", L"2", "外国血统中国籍人士", "女", 98},
      {L"60", L"0", " ", "女", 0},
      {L"97", L"9", "其他", "女", 97},
  };
  for (const auto& c : cases) {
    terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) {
      s.idCard.nation = c.nation;
      s.idCard.sex = c.sex;
    });
    int id = Start();
    ASSERT_NE(id, -1);
    EXPECT_EQ(Text(W(DC_i_d_query_nation_2), id), Gbk(c.nationText)) << c.nationId;
    EXPECT_EQ(Text(W(DC_i_d_query_sex_2), id), Gbk(c.sexText)) << c.nationId;
    EXPECT_EQ(W(DC_i_d_query_nationID)(id), c.nationId);
    W(DC_end_i_d)(id);
  }
}

// A whole body is 7 + 256 + 1024 = 1287 bytes. One byte less drops the photo but keeps the texts,
// and 226 bytes are too few even for those. A stated length of 500 is reported as it stands, while
// 2000 is reported as 0 although the body does hold that many bytes.
TEST_F(IdCardTest, AnswerBodiesOfEachSize) {
  struct Case {
    size_t size;
    uint16_t photoLength;
    int photoLen;  // -2: the read fails
  } cases[] = {
      {226, 1024, -2}, {227, 1024, 0}, {1286, 1024, 0}, {1287, 1024, 1024},
      {1287, 500, 500}, {7 + 256 + 2000, 2000, 0},  // longer than the field: texts only
  };
  for (const auto& c : cases) {
    // The body replaces the simulated module's answer, so it has to be in place before Start reads
    // the card.
    terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) { s.idBody = Body(c.size, c.photoLength); });
    int id = Start();
    if (c.photoLen == -2) {
      EXPECT_EQ(id, -1) << c.size;
      continue;
    }
    ASSERT_NE(id, -1) << c.size;
    EXPECT_EQ(W(DC_i_d_query_photo_len)(id), c.photoLen) << c.size;
    EXPECT_EQ(Text(W(DC_i_d_query_id_number_2), id), "11010119900101001X") << c.size;
    W(DC_end_i_d)(id);
  }
}

TEST_F(IdCardTest, NoCardRawBufferAndFindTimeout) {
  unsigned char raw[2000];
  // The raw read returns the number of bytes copied, here the full 7 + 256 + 1024, and the buffer
  // is larger so that the count comes from the answer.
  EXPECT_EQ(W(dc_get_i_d_raw_buffer)(handle, raw), 1287);
  EXPECT_EQ(0, memcmp(raw, idmodule::AnswerBody(idmodule::IdCard{}).data(), 1287));
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.idCardPresent = false; });
  EXPECT_EQ(W(DC_start_i_d)(handle), -1);
  EXPECT_EQ(W(dc_get_i_d_raw_buffer)(handle, raw), -1);
  EXPECT_EQ(W(DC_start_i_d)(4242), -1);
  terminal->ClearJournal();
  // A zero time-out still asks once: one command is sent, and its failure ends the search.
  EXPECT_LT(W(DC_find_i_d_timeout)(handle, 0), 0);
  EXPECT_EQ(SentCommands(*terminal).size(), 1u);
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.idCardPresent = true; });
  EXPECT_EQ(W(DC_find_i_d)(handle), 0);
}

// What an unknown id gives depends on the kind of call: pointer, length and text queries return 0,
// the exports return -1, and ending it does nothing. The text buffer must keep its contents.
TEST_F(IdCardTest, UnknownHandlesGiveNothing) {
  char out[64] = "kept";
  int size = 100000;
  for (int bogus : {0, -1, 12345, 0x7FFFFFFF}) {
    EXPECT_EQ(W(DC_i_d_query_name)(bogus), 0);
    EXPECT_EQ(W(DC_i_d_query_photo_len)(bogus), 0);
    EXPECT_EQ(W(DC_i_d_query_name_2)(bogus, out), 0);
    EXPECT_EQ(W(DC_i_d_query_photo_file)(bogus, "/nonexistent"), -1);
    // The null buffer comes with a generous size, so only the check of the id stands between this
    // call and a write through null.
    EXPECT_EQ(W(DC_i_d_query_photo_bmp_buffer)(bogus, nullptr, &size), -1);
    EXPECT_EQ(W(DC_i_d_query_photo_bmp_base64)(bogus, out), -1);
    W(DC_end_i_d)(bogus);
  }
  EXPECT_STREQ(out, "kept");
  int id = Start();
  ASSERT_NE(id, -1);
  EXPECT_EQ(W(DC_i_d_query_name)(id + 8), 0);  // inside a record, not its start
  W(DC_end_i_d)(id);
}

TEST_F(IdCardTest, PhotoExportsDecodeAndLeaveNoTemporaryFile) {
  int id = Start();
  ASSERT_NE(id, -1);
  std::vector<uint8_t> want = card_photo::ToBitmapFile(idmodule::IdCard{}.picture);
  std::vector<unsigned char> buffer(40000);
  int size = 38861;
  // One byte too few is refused with the size left as given, so the caller does not learn the
  // needed size from it.
  EXPECT_EQ(W(DC_i_d_query_photo_bmp_buffer)(id, buffer.data(), &size), -1);
  EXPECT_EQ(size, 38861);
  EXPECT_EQ(PhotoFoldersLeft(), 0u);
  size = static_cast<int>(buffer.size());
  EXPECT_EQ(W(DC_i_d_query_photo_bmp_buffer)(id, buffer.data(), &size), 0);
  ASSERT_EQ(size, 38862);
  EXPECT_EQ(0, memcmp(buffer.data(), want.data(), want.size()));

  std::string dir = ck_test::MakeTempDir("idphoto");
  std::string file = dir + "/photo.bmp";
  EXPECT_EQ(W(DC_i_d_query_photo_file)(id, file.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);

  std::vector<char> text(60000, 'x');
  EXPECT_EQ(W(DC_i_d_query_photo_bmp_base64)(id, text.data()), 0);
  // 38862 bytes are 12954 groups of three, giving 51816 characters without padding, and the x fill
  // shows where the terminator was written.
  EXPECT_EQ(strlen(text.data()), 4 * ((want.size() + 2) / 3));
  // The four characters cover three bytes: 0x42, 0x4D and 0xCE, the low byte of the little-endian
  // size 0x97CE.
  EXPECT_EQ(std::string(text.data(), 4), "Qk3O");  // "BM" and the size 38862

  // A decoder that refuses: no file, the size as it was.
  std::string script = dir + "/wltrs.txt";
  std::ofstream(script) << "result = 0\n";
  setenv("WLTRS_SCRIPT", script.c_str(), 1);
  std::string refused = dir + "/refused.bmp";
  // A refused decode still returns 0, so a caller can tell it from success only by the absent file
  // or the unchanged size.
  EXPECT_EQ(W(DC_i_d_query_photo_file)(id, refused.c_str()), 0);
  EXPECT_NE(access(refused.c_str(), F_OK), 0);
  size = 1234;
  EXPECT_EQ(W(DC_i_d_query_photo_bmp_buffer)(id, buffer.data(), &size), 0);
  EXPECT_EQ(size, 1234);
  EXPECT_EQ(PhotoFoldersLeft(), 0u);
  W(DC_end_i_d)(id);
}

using IdCardSerialTest = SerialTest;

// The number sits in the text part and the photo length depends on the whole body arriving, so
// together they show that the long answer came through complete.
TEST_F(IdCardSerialTest, ReadsOverTheSerialPort) {
  int id = W(DC_start_i_d)(handle);
  ASSERT_NE(id, -1);
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(W(DC_i_d_query_id_number)(id))),
               "11010119900101001X");
  EXPECT_EQ(W(DC_i_d_query_photo_len)(id), 1024);
  W(DC_end_i_d)(id);
  // The port's own time-out is back after the read.
  EXPECT_EQ(W(DC_find_i_d)(handle), 0);
}

}  // namespace
}  // namespace wel32test
