// The script format every stand-in reads.
#include "script.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// One text covers an indented key, a CRLF end, a repeated key, a UTF-8 value and a line without
// '='.
TEST(StandInScript, KeysValuesCommentsAndRepeats) {
  auto s = standin::Script::Parse(
      "# a comment\n"
      "  init = 7 \r\n"
      "name=张三\n"
      "no equals sign here\n"
      "missing = A, B ,C\n"
      "missing = D\n"
      "score = -2.5\n"
      "init = 0x10\n");
  // The later 0x10 hides the 7 and is read as hexadecimal.
  EXPECT_EQ(s.Int("init", 0), 16);  // the last value wins
  EXPECT_EQ(s.All("init").size(), 2u);
  EXPECT_EQ(s.Text("name"), "张三");
  EXPECT_DOUBLE_EQ(s.Number("score", 0), -2.5);
  EXPECT_EQ(s.Int("absent", 42), 42);
  EXPECT_EQ(s.Int("name", 5), 5);  // not a number
  for (const char* m : {"A", "B", "C", "D"}) EXPECT_TRUE(s.Lists("missing", m)) << m;
  EXPECT_FALSE(s.Lists("missing", "E"));
  // List reads just the last "missing" line, whereas Lists above found names from both.
  EXPECT_EQ(s.List("missing"), std::vector<std::string>{"D"});
  EXPECT_FALSE(s.Has("no equals sign here"));
}

TEST(StandInScript, ReadFromTheFileTheVariableNamesAndJournal) {
  std::string dir = ck_test::MakeTempDir("script");
  std::string script = dir + "/s.txt", journal = dir + "/journal.txt";
  std::ofstream(script) << "missing = Gone\njournal = " << journal << "\n";
  ASSERT_EQ(setenv("STANDIN_TEST_SCRIPT", script.c_str(), 1), 0);

  // Its address merely stands for an entry point; Resolve hands it back or gives null.
  int anchor = 0;
  EXPECT_EQ(standin::Resolve("STANDIN_TEST_SCRIPT", "Gone", &anchor), nullptr);
  EXPECT_EQ(standin::Resolve("STANDIN_TEST_SCRIPT", "Here", &anchor), &anchor);
  standin::Journal("STANDIN_TEST_SCRIPT", "call %d", 1);
  standin::Journal("STANDIN_TEST_SCRIPT", "call %s", "two");
  std::stringstream text;
  text << std::ifstream(journal).rdbuf();
  // Both calls append, each with its own newline, in call order.
  EXPECT_EQ(text.str(), "call 1\ncall two\n");

  unsetenv("STANDIN_TEST_SCRIPT");
  // With the variable gone the script is empty, so the name that was missing above resolves again:
  // no earlier answer is kept.
  EXPECT_TRUE(standin::Script::Load("STANDIN_TEST_SCRIPT").empty());
  EXPECT_EQ(standin::Resolve("STANDIN_TEST_SCRIPT", "Gone", &anchor), &anchor);
}

}  // namespace
