// The frame and the reply layouts, on the library's own code.
#include "card_rules.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace wel32;

// A request is D&C, four hex digits of length, the command, the data and a check byte. The length
// counts the characters after itself: for 0x21 with two data bytes that is 2 + 4 + 2 = 8. The
// check is the XOR of command and data: 21 ^ 01 ^ 02 = 22.
TEST(Wel32Frame, Requests) {
  struct Case {
    uint8_t command;
    std::vector<uint8_t> data;
    const char* frame;
  } cases[] = {
      {0x60, {}, "D&C00046060"},
      {0x21, {0x01, 0x02}, "D&C0008210102" "22"},
      {0x4A, {0x04, 0x00, 0x00, 0x00, 0x64}, "D&C000E4A0400000064" "2A"},
  };
  for (const Case& c : cases) {
    std::string f = BuildRequest(c.command, c.data.data(), c.data.size());
    EXPECT_EQ(f, c.frame);
    EXPECT_TRUE(RequestWellFormed(f));
  }
  EXPECT_FALSE(RequestWellFormed("D&C0005606"));
  EXPECT_FALSE(RequestWellFormed("X&C00046060"));
  // The length claims five characters but only four follow.
  EXPECT_FALSE(RequestWellFormed("D&C00056060"));
}

// Replies carry a status byte where requests carry the command. Status 0x83 is returned negated,
// as -131.
TEST(Wel32Frame, Replies) {
  struct Case {
    const char* reply;
    bool checks;
    int result;
    std::vector<uint8_t> data;
  } cases[] = {
      {"D&C0008000102" "03", true, 0, {0x01, 0x02}},
      {"D&C0004838" "3", true, -131, {}},
      {"D&C0008000102" "04", false, 0, {0x01, 0x02}},
      {"d&c0008000a0b" "01", false, 0, {}},   // lead characters are exact
      {"D&C0008000a0b" "01", true, 0, {0x0A, 0x0B}},  // lower-case digits decode
      {"D&C0007000102" "03", false, 0, {}},  // shorter than its L'
      {"D&C0005" "0" "00" "00", true, 0, {}},  // odd L': one filler character
      {"D&C0008000G02" "03", false, -1, {}},  // a character that is no digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::string reply = c.reply;
    EXPECT_EQ(ReplyCheckHolds(reply), c.checks);
    // DecodeReply is called only on replies whose check holds; for the other rows the test ends at
    // the check.
    if (!c.checks) continue;
    uint8_t data[8];
    // The 0xEE fill and the length of -5 are markers that show whether a refusal wrote anything.
    std::memset(data, 0xEE, sizeof data);
    int length = -5;
    EXPECT_EQ(DecodeReply(reply, data, &length), c.result);
    if (c.result == 0) {
      // An ASSERT, because a wrong length would make the vector below read outside data.
      ASSERT_EQ(length, static_cast<int>(c.data.size()));
      EXPECT_EQ(std::vector<uint8_t>(data, data + length), c.data);
    } else {
      EXPECT_EQ(data[0], 0xEE) << "a refusal leaves the buffer untouched";
      EXPECT_EQ(length, -5);
    }
  }
}

// The reply has 17 characters. Cuts of 2 and 5 split the length field, 7 ends exactly after it,
// and 64 delivers everything at once. The loop stops at the first state other than kNeedMore, so
// finishing too early leaves text() short.
TEST(Wel32Frame, AssemblerTakesBytesInAnyCuts) {
  const std::string reply = "D&C000A00112233" "00";
  for (size_t cut : {1u, 2u, 5u, 7u, 64u}) {
    ReplyAssembler a;
    ReplyAssembler::State s = ReplyAssembler::kNeedMore;
    for (size_t i = 0; i < reply.size() && s == ReplyAssembler::kNeedMore; i += cut) {
      std::string part = reply.substr(i, cut);
      s = a.Feed(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    }
    EXPECT_EQ(s, ReplyAssembler::kDone) << cut;
    EXPECT_EQ(a.text(), reply);
  }
  ReplyAssembler bad;
  EXPECT_EQ(bad.Feed(reinterpret_cast<const uint8_t*>("XYZ0004"), 7), ReplyAssembler::kBad);
}

// The high half of the second byte says which of TA1, TB1, TC1 and TD1 follow, with 0x80 standing
// for TD1. 0xF0 has all four, so TD1 is the sixth byte.
TEST(Wel32CardRules, AnswerToResetT1Flag) {
  struct Case {
    std::vector<uint8_t> atr;
    bool t1;
  } cases[] = {
      {{0x3B, 0x80, 0x81, 0x31}, true},
      {{0x3B, 0x60, 0x00, 0x00}, false},
      {{0x3B, 0xF0, 0x11, 0x22, 0x33, 0x81}, true},   // TA1-TC1 before TD1
      {{0x3B, 0x90, 0x11, 0x80}, false},               // TD1 says T=0
      {{0x3B, 0x80}, false},                           // too short
      {{0x3B, 0xF0, 0x11, 0x22}, false},               // TD1 missing
  };
  for (const Case& c : cases) EXPECT_EQ(AnnouncesT1(c.atr.data(), c.atr.size()), c.t1);
}

// Each of the three tracks is a length byte followed by that many bytes; a zero length is a valid
// empty track.
TEST(Wel32CardRules, TracksStayInsideTheReply) {
  const uint8_t good[] = {2, 'a', 'b', 0, 1, 'c'};
  Tracks t;
  ASSERT_TRUE(ParseTracks(good, sizeof good, &t));
  EXPECT_EQ(t.length[0], 2u);
  EXPECT_EQ(t.length[1], 0u);
  EXPECT_EQ(t.length[2], 1u);
  EXPECT_EQ(t.data[2][0], 'c');
  // The third track claims nine bytes where one is left.
  const uint8_t past[] = {2, 'a', 'b', 0, 9, 'c'};
  EXPECT_FALSE(ParseTracks(past, sizeof past, &t));
  // The third length byte itself is absent.
  const uint8_t cut[] = {2, 'a', 'b', 0};
  EXPECT_FALSE(ParseTracks(cut, sizeof cut, &t));
}

TEST(Wel32CardRules, VersionRecord) {
  std::string text;
  const char rec[] = "0005HELLOxxx";
  // The -1 leaves out the string literal's terminator. Four digits give the text length, so the
  // xxx after HELLO is ignored.
  ASSERT_TRUE(ParseVersionRecord(reinterpret_cast<const uint8_t*>(rec), sizeof rec - 1, &text));
  EXPECT_EQ(text, "HELLO");
  const char big[] = "9999ab";
  ASSERT_TRUE(ParseVersionRecord(reinterpret_cast<const uint8_t*>(big), sizeof big - 1, &text));
  EXPECT_EQ(text, "ab") << "never past the record";
  const char none[] = "0000abc";
  ASSERT_TRUE(ParseVersionRecord(reinterpret_cast<const uint8_t*>(none), sizeof none - 1, &text));
  // A zero length still succeeds, and must clear the "ab" left by the previous call.
  EXPECT_EQ(text, "");
}

}  // namespace
