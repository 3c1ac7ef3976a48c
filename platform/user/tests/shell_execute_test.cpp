// ShellExecute "open": the desktop opener gets the file as one argument,
// and its verdict becomes the answer.
#include <ck_test/test_env.h>
#include <w32/shell.h>
#include <w32/testing/shell.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Checks ShellExecuteW against a small shell script that takes the place of the desktop opener.
// SetUp writes the script to a temporary directory and names it in W32_DESKTOP_OPENER; the script
// appends its arguments to a file and exits with OPENER_STATUS, so a test can choose the verdict
// and read back what was passed. These variables belong to the whole process, so TearDown removes
// them. The launch journal tells what was tried, even where the opener was not started.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ck_test::MakeTempDir("shell");
    opener = dir + "/opener.sh";
    args = dir + "/args.txt";
    // The opener writes its arguments, one a line, and exits as told.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$OPENER_ARGS\"; done\n"
                             "exit \"${OPENER_STATUS:-0}\"\n";
    // The stream creates the file without execute permission, and the opener has to be started as
    // a program.
    chmod(opener.c_str(), 0755);
    setenv("W32_DESKTOP_OPENER", opener.c_str(), 1);
    setenv("OPENER_ARGS", args.c_str(), 1);
    unsetenv("OPENER_STATUS");
    w32::testing::ClearLaunchJournal();
  }
  void TearDown() override {
    unsetenv("W32_DESKTOP_OPENER");
    unsetenv("OPENER_ARGS");
    unsetenv("OPENER_STATUS");
  }
  std::string Args() {
    std::ifstream in(args);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::wstring MakeFile(const std::string& name) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << "x";
    return w32::Utf8ToWide(path);
  }
  std::string dir, opener, args;
};

// ShellExecuteW returns its status dressed as an HINSTANCE; as an integer it compares directly
// with the SE_ERR_ codes, and success is above 32.
INT_PTR Open(const std::wstring& file, LPCWSTR verb = L"open") {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, file.c_str(), nullptr, nullptr, 1));
}

}  // namespace

TEST_F(ShellExecuteTest, FileGoesToTheOpenerAsOneArgumentWithoutAShell) {
  // A shell parsing this name would split it at the space and the semicolon and run the part in
  // brackets. Passed as one argument, it arrives whole as a single line of args.txt.
  std::wstring file = MakeFile("a b;$(touch pwned) 证.jpg");
  EXPECT_GT(Open(file), 32);
  EXPECT_EQ(Args(), dir + "/a b;$(touch pwned) 证.jpg\n");
  struct stat st {};
  EXPECT_NE(stat((dir + "/pwned").c_str(), &st), 0);
  auto journal = w32::testing::LaunchJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].file, file);
  ASSERT_EQ(journal[0].argv.size(), 2u);
  EXPECT_EQ(journal[0].argv[0], opener);
  EXPECT_GT(journal[0].result, 32);
}

TEST_F(ShellExecuteTest, AnswersFollowTheOpenerAndTheFile) {
  struct Case {
    const char* status;  // the opener's exit status
    LPCWSTR verb;
    bool exists;
    INT_PTR answer;
    bool launched;
  } cases[] = {
      {"0", nullptr, true, 42, true},
      {"3", L"open", true, SE_ERR_NOASSOC, true},  // no tool for the file
      {"4", L"open", true, SE_ERR_NOASSOC, true},  // the action failed
      {"0", L"open", false, SE_ERR_FNF, false},
      {"0", L"print", true, SE_ERR_NOASSOC, false},
  };
  // A missing file and the verb "print" are refused before the opener runs, so their journal entry
  // has an empty argv. With status 3 or 4 the opener did run, and its argv is there although the
  // answer is the same SE_ERR_NOASSOC.
  for (const Case& c : cases) {
    w32::testing::ClearLaunchJournal();
    setenv("OPENER_STATUS", c.status, 1);
    std::wstring file = c.exists ? MakeFile("doc.pdf") : w32::Utf8ToWide(dir + "/missing.pdf");
    EXPECT_EQ(Open(file, c.verb), c.answer) << c.status;
    auto journal = w32::testing::LaunchJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(!journal[0].argv.empty(), c.launched) << c.status;
  }
}

TEST_F(ShellExecuteTest, MissingOpenerMeansNoAssociation) {
  // The file to open exists, so the answer comes from the opener that cannot be started.
  setenv("W32_DESKTOP_OPENER", (dir + "/no-such-opener").c_str(), 1);
  EXPECT_EQ(Open(MakeFile("x.txt")), SE_ERR_NOASSOC);
}
