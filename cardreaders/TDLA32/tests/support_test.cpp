// The generic exchange and the file and text helpers, from inside.
#include "reader_command.h"
#include "support.h"

#include "exports.h"
#include "tdla32_fixture.h"

#include <fstream>

namespace {

using namespace tdla32test;

// One handle goes through the whole range of results: 0 with data, the terminal's own status
// passed on as the return value, -14 for a size that cannot be framed, and -12 once the terminal
// is gone.
TEST(ReaderCommandTest, DeliversRepliesPassesStatusAndRefusesWhatCannotBeFramed) {
  Plugged sim(1);
  int h = ICC_Reader_Open("USB1");
  ASSERT_GT(h, 0);
  // Has to hold the longest reply of this test, 1280 bytes.
  unsigned char reply[2000];
  int length = -1;
  EXPECT_EQ(tdla32::ReaderCommand(h, 0x12, 0, nullptr, &length, reply), 0);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(reply[5], 0xD1);
  // A 26-byte request is chained; the check byte goes alone into report 2.
  sim[0].ClearJournal();
  std::vector<uint8_t> data = Bytes(26);
  EXPECT_EQ(tdla32::ReaderCommand(h, 0x11, 26, data.data(), &length, reply), 0);
  EXPECT_EQ(sim[0].RequestReports(), 2u);
  EXPECT_TRUE(sim[0].Requests()[0].checkOk);
  EXPECT_EQ(sim[0].Requests()[0].data, data);
  // A chained reply is read whole.
  EXPECT_EQ(tdla32::ReaderCommand(h, 0xB4, 0, nullptr, &length, reply), 0);
  EXPECT_EQ(length, 1280);
  // A chained reply of 27 bytes needs no continuation report; 28 need one
  // that carries 1 byte.
  struct Chain {
    size_t total, reads;
  } chains[] = {{27, 1}, {28, 2}};
  // The first report is marked as chained by 0x82 in byte 1 and gives its length in byte 4. Its
  // data fills bytes 6 to 32, which is 27 bytes. For a total of 28 the one byte left comes from
  // byte 2 of the continuation, here 5A.
  for (const auto& c : chains) {
    tdla32sim::Report first{}, more{};
    first[1] = 0x82;
    first[2] = 0x02;
    first[4] = static_cast<uint8_t>(c.total);
    for (int i = 6; i < 33; ++i) first[i] = static_cast<uint8_t>(i);
    more[1] = 0x02;
    more[2] = 0x5A;
    std::vector<tdla32sim::Report> replies{first};
    if (c.reads == 2) replies.push_back(more);
    sim[0].Edit([&](tdla32sim::Script& s) { s.nextReplies = replies; });
    sim[0].ClearJournal();
    EXPECT_EQ(tdla32::ReaderCommand(h, 0x14, 0, nullptr, &length, reply), 0);
    EXPECT_EQ(length, static_cast<int>(c.total));
    EXPECT_EQ(sim[0].ReplyReports(), c.reads) << c.total;
    // Each data byte of the first report holds its own index, so the 27th, reply[26], must be 32.
    // A copy starting one byte off would show here.
    EXPECT_EQ(reply[26], 32);
    if (c.total == 28) EXPECT_EQ(reply[27], 0x5A);
  }
  sim[0].Edit([](tdla32sim::Script& s) { s.statusOf[0xF0] = 0x33; });
  EXPECT_EQ(tdla32::ReaderCommand(h, 0xF0, 0, nullptr, &length, reply), 0x33);
  // Larger than either size passed below, so the refusals depend on the size argument and not on a
  // short buffer.
  std::vector<uint8_t> huge(0x10000);
  EXPECT_EQ(tdla32::ReaderCommand(h, 0xF1, 0xFFFF, huge.data(), &length, reply), -14);
  EXPECT_EQ(tdla32::ReaderCommand(h, 0xF1, -1, huge.data(), &length, reply), -14);
  // The handle stays open while its device disappears, so the failure comes from the exchange and
  // not from a bad handle.
  sim.Unplug(0);
  EXPECT_EQ(tdla32::ReaderCommand(h, 0x12, 0, nullptr, &length, reply), -12);
  ICC_Reader_Close(h);
}

// One, two and three bytes cover both paddings and none. FF D8 FF splits into the values 63, 61,
// 35 and 63, so it also tests "/" and bytes above 127. The result is the text length without its
// terminator, and an empty input gives -1.
TEST(Support, Base64AndWholeFiles) {
  char out[16];
  struct Case {
    std::string bytes, text;
  } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xFF\xD8\xFF", "/9j/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tdla32::Base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                   static_cast<int>(c.bytes.size()), out),
              static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(out), c.text);
  }
  EXPECT_EQ(tdla32::Base64Encode(reinterpret_cast<const unsigned char*>("x"), 0, out), -1);

  std::string dir = ck_test::MakeTempDir("sup");
  std::ofstream(dir + "/a.bin", std::ios::binary) << "foob";
  EXPECT_EQ(tdla32::FileSize(dir + "/a.bin"), 4);
  EXPECT_EQ(tdla32::FileSize(dir + "/none"), -1);
  // The file has 4 bytes, so 5 is the smallest buffer that also takes the terminator, and a size
  // of 4 must be refused.
  char small[5];
  EXPECT_EQ(tdla32::ReadWholeFile(dir + "/a.bin", small, 5), 4);
  EXPECT_STREQ(small, "foob");
  EXPECT_EQ(tdla32::ReadWholeFile(dir + "/a.bin", small, 4), -1) << "no room for the terminator";
  EXPECT_EQ(tdla32::Base64EncodeFile(dir + "/a.bin", dir + "/a.txt"), 1);
  std::ifstream in(dir + "/a.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "Zm9vYg==");
  EXPECT_EQ(tdla32::Base64EncodeFile(dir + "/none", dir + "/b.txt"), -1);
}

TEST(Support, DebugLogLines) {
  std::string dir = ck_test::MakeTempDir("log");
  std::string path = dir + "/debug.qx";
  EXPECT_TRUE(tdla32::WriteDebugLog("first", path.c_str()));
  // The second call must append: both lines are read back below in the order they were written.
  EXPECT_TRUE(tdla32::WriteDebugLog("second", path.c_str()));
  std::ifstream in(path);
  std::string a, b;
  std::getline(in, a);
  std::getline(in, b);
  // A line is 19 characters of time stamp, the 3 of "-->" and the text, so "first" makes 27.
  ASSERT_EQ(a.size(), 22u + 5u);
  EXPECT_EQ(a.substr(19, 3), "-->");
  EXPECT_EQ(a.substr(22), "first");
  EXPECT_EQ(b.substr(22), "second");
  // A folder that does not exist is not created; the call reports false.
  EXPECT_FALSE(tdla32::WriteDebugLog("x", (dir + "/no/such/folder/f").c_str()));
}

}  // namespace
