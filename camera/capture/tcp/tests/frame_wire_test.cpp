// Request bytes and reply parsing of the frame-server protocol.
#include "capture/tcp/frame_reply.h"
#include "capture/tcp/frame_request.h"
#include "capture/tcp/server_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace mvcam::tcp;

// Checks the protocol's bytes without a network. Requests from BuildFrameRequest are compared with
// bytes put together here by hand, and replies built by Record are passed to SplitReplyRecords,
// whose records then go to the text parsers. Integers are written least significant byte first by
// shifting, so the expected bytes do not depend on the host's byte order. The server text and
// stream code rules are checked at the end.
std::string Int(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// The prefix may contain NULs, so it is taken by its fixed length of 4 and not as a C string.
std::string Bytes(const FrameRequest& r) {
  return std::string(r.prefix, 4) + std::string(r.body, static_cast<size_t>(r.bodyLength));
}

// Commands without data of their own, and the unknown type 7, send four spaces whatever they are
// given; shorter data is padded to four characters ("4" becomes "4   "), longer data goes as it
// is.
TEST(FrameRequest, EachCommandCarriesItsData) {
  struct Case {
    int32_t type;
    std::string data;      // as given
    std::string carried;   // as sent
  } cases[] = {
      {kAskSizes, "ignored", "    "},
      {kAskFrame, "ignored", "    "},
      {kSetSize, SizeData(1600, 1200).text, "1600*1200"},
      {kGetCameraControl, PropertyData(4).text, "4   "},
      {kSetCameraControl, PropertyValueData(4, 9).text, "4:9 "},
      {kGetVideoProcAmp, PropertyData(12345).text, "12345"},
      {kSetVideoProcAmp, PropertyValueData(-1, -20).text, "-1:-20"},
      {7, "anything", "    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    FrameRequest r = BuildFrameRequest(c.type, c.data.c_str(), 21);
    // Type, data length, data, stream code, then a second length of 4 with four spaces: 20 bytes
    // besides the data.
    std::string body = Int(c.type) + Int(static_cast<int32_t>(c.carried.size())) + c.carried +
                       Int(21) + Int(4) + "    ";
    std::string prefix = std::to_string(body.size());
    // The prefix is the body length in decimal text filled up with NULs: "24" becomes "24\0\0".
    prefix.resize(4, '\0');
    EXPECT_EQ(Bytes(r), prefix + body);
  }
}

TEST(FrameRequest, PrefixOfA24ByteBodyAndLongDataCut) {
  FrameRequest frame = BuildFrameRequest(kAskFrame, kFourSpaces, 10);
  EXPECT_EQ(std::string(frame.prefix, 4), std::string("24\0\0", 4));
  EXPECT_EQ(frame.bodyLength, 24);
  // At most 19 characters of data: the body stays within 40 bytes.
  CommandData wide = PropertyValueData(-2147483647L - 1, -2147483647L - 1);
  // Uncut, the text would have 23 characters: two numbers of 11 and the colon. With 19 kept, the
  // body is 20 + 19 = 39 bytes.
  EXPECT_EQ(std::string(wide.text).size(), 19u);
  FrameRequest r = BuildFrameRequest(kSetCameraControl, wide.text, 10);
  EXPECT_EQ(r.bodyLength, 39);
  EXPECT_EQ(std::string(r.prefix, 4), std::string("39\0\0", 4));
}

// Leading blanks and a plus sign are accepted and reading stops at the first other character.
// Negative or missing numbers give 0, and a number too large for an int gives the largest int.
TEST(ReplyLength, ReadsLikeADecimalNumber) {
  struct Case {
    const char* text;
    int length;
  } cases[] = {{"1234", 1234},  {"  56xyz", 56}, {"+7", 7},    {"-5", 0},
               {"", 0},         {"abc", 0},      {"99999999999", 0x7FFFFFFF}};
  for (const auto& c : cases) {
    char field[kReplyLengthBytes] = {};
    std::memcpy(field, c.text, std::strlen(c.text));
    EXPECT_EQ(ParseReplyLength(field), c.length) << c.text;
  }
}

std::string Record(int32_t type, const std::string& data) {
  return Int(type) + Int(static_cast<int32_t>(data.size())) + data;
}

TEST(ReplyRecords, UnknownTypesAreWalkedOver) {
  std::string body = Record(0, "1600*1200") + Record(9, "whatever bytes") + Record(0, "640*480");
  std::vector<ReplyRecord> records;
  ASSERT_TRUE(SplitReplyRecords(body.data(), static_cast<int>(body.size()), &records));
  // The unknown record is kept in the list, so skipping it is up to the caller.
  ASSERT_EQ(records.size(), 3u);
  int w, h;
  ParseSizeText(records[0], &w, &h);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);
  EXPECT_EQ(records[1].type, 9);
  ParseSizeText(records[2], &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // An empty body is a valid reply, and records left from an earlier call are cleared.
  EXPECT_TRUE(SplitReplyRecords(body.data(), 0, &records));
  EXPECT_TRUE(records.empty());
}

// Each case breaks one bound. In the one near the int limit, 0x7FFFFFF8 plus the 8 header bytes is
// 2^31, which would overflow an int sum and could pass a naive comparison.
TEST(ReplyRecords, RepliesThatDoNotHoldTogetherAreRefused) {
  std::string good = Record(1, "jpeg");
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"header cut", good + Int(1)},
      {"data past the body", Int(1) + Int(100) + "short"},
      {"negative length", Int(1) + Int(-8) + "xxxxxxxx"},
      {"length near the int limit", Int(1) + Int(0x7FFFFFF8) + "x"},
      {"size text of 12", Record(0, "123456*12345")},
      {"values text of 128", Record(5, std::string(128, '1'))},
  };
  for (const auto& c : cases) {
    std::vector<ReplyRecord> records;
    EXPECT_FALSE(SplitReplyRecords(c.body.data(), static_cast<int>(c.body.size()), &records))
        << c.what;
  }
  std::vector<ReplyRecord> records;
  // The longest texts still taken, 11 and 127 characters, are one short of the refused ones above.
  std::string longest = Record(0, "12345*12345") + Record(3, std::string(127, '1'));
  EXPECT_TRUE(SplitReplyRecords(longest.data(), static_cast<int>(longest.size()), &records));
}

TEST(ReplyRecords, SizeTextWithoutAsteriskAndPartialValues) {
  std::string body = Record(0, "800");
  std::vector<ReplyRecord> records;
  ASSERT_TRUE(SplitReplyRecords(body.data(), static_cast<int>(body.size()), &records));
  int w = 0, h = 0;
  ParseSizeText(records[0], &w, &h);
  EXPECT_EQ(w, 800);
  // Without an asterisk the one number serves as both width and height.
  EXPECT_EQ(h, 800);

  int values[6] = {1, 2, 3, 4, 5, 6};
  std::string three = Record(3, "10:20:30");
  ASSERT_TRUE(SplitReplyRecords(three.data(), static_cast<int>(three.size()), &records));
  ParseSixValues(records[0], values);
  // Values missing from the text leave their entries as they were.
  EXPECT_EQ(std::vector<int>(values, values + 6), (std::vector<int>{10, 20, 30, 4, 5, 6}));
}

TEST(ServerText, HostPortAndStreamCodes) {
  std::string host;
  int port = 6000;
  SplitServerText("192.168.1.5:7001", &host, &port);
  EXPECT_EQ(host, "192.168.1.5");
  EXPECT_EQ(port, 7001);
  SplitServerText("192.168.1.6", &host, &port);
  EXPECT_EQ(host, "192.168.1.6");
  // The port from the previous call stays when the text names none.
  EXPECT_EQ(port, 7001);

  EXPECT_EQ(StreamCodeOf(StreamCodeText(L"1")), 11);
  EXPECT_EQ(StreamCodeOf(StreamCodeText(L"0")), 10);
  EXPECT_EQ(StreamCodeOf(StreamCodeText(L"21")), 21);
  EXPECT_EQ(StreamCodeText(L"3"), "13");
  // "3" is widened to "13" like any single character, but only the second step knows which codes
  // exist.
  EXPECT_EQ(StreamCodeOf(StreamCodeText(L"3")), -1);
  EXPECT_EQ(StreamCodeOf(StreamCodeText(nullptr)), -1);
  EXPECT_EQ(StreamCodeOf(StreamCodeText(L"210")), -1);

  std::string ansi;
  // The limit is inclusive: 259 characters pass, 260 fail and are not cut.
  EXPECT_TRUE(WideToAnsi(std::wstring(259, L'1').c_str(), 259, &ansi));
  EXPECT_FALSE(WideToAnsi(std::wstring(260, L'1').c_str(), 259, &ansi));
  EXPECT_FALSE(WideToAnsi(nullptr, 259, &ansi));
}

}  // namespace
