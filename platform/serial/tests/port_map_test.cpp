// The ComPortMap setting: COM names, the setting file, opening by number.
#include "pty_pair.h"

#include <ck_test/test_env.h>

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/serial.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Uses no fixture, so parsing a name needs no setting file. Zero is the answer for whatever is not
// a COM name: a missing number, trailing letters as in COM1a, or a device path. The accepted forms
// ignore case and allow a device prefix or a trailing colon.
TEST(ComNumber, NamesAndNumbers) {
  struct Case {
    const wchar_t* name;
    int number;
  } cases[] = {{L"COM1", 1},        {L"com12", 12}, {L"\\\\.\\COM3", 3}, {L"COM4:", 4}, {L"//./COM5", 5},
               {L"COM", 0},         {L"COMx", 0},   {L"LPT1", 0},        {L"COM1a", 0}, {L"/dev/ttyS0", 0}};
  for (const Case& c : cases) EXPECT_EQ(w32::serial::ComNumberOf(c.name), c.number) << c.name;
}

class PortMapTest : public ::testing::Test {
 protected:
  // The setting file mixes a comment, a usable entry, a line without an equals sign and an entry
  // whose device is missing, so a test that finds COM40 also shows that the lines around it do no
  // harm.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    file = ck_test::MakeTempDir("com") + "/ports.txt";
    std::ofstream(file) << "# test ports\n"
                        << "COM40 = " << pty.path() << ", Counter terminal\n"
                        << "garbage line\n"
                        << "COM41 = /dev/does-not-exist\n";
    setenv("W32_COM_PORTS", file.c_str(), 1);
  }
  // The variable belongs to the whole process, so it is removed before the next test runs.
  void TearDown() override { unsetenv("W32_COM_PORTS"); }
  serialtest::PtyPair pty;
  std::string file;
};

TEST_F(PortMapTest, TheSettingNamesPorts) {
  std::string path;
  ASSERT_TRUE(w32::serial::ComPortPath(40, &path));
  EXPECT_EQ(path, pty.path());
  EXPECT_FALSE(w32::serial::ComPortPath(39, &path));

  bool listed = false;
  for (const auto& p : w32::serial::ListComPorts()) {
    // COM41 does stand in the file; only its missing device keeps it out of the list.
    EXPECT_NE(p.number, 41) << "a port whose device is missing is not listed";
    if (p.number == 40) {
      listed = true;
      EXPECT_EQ(p.friendlyName, L"Counter terminal");
    }
  }
  EXPECT_TRUE(listed);
}

TEST_F(PortMapTest, OpensByComName) {
  HANDLE h = CreateFileA("\\\\.\\COM40", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(h, "hi", 2, &done, nullptr));
  EXPECT_EQ(pty.Receive(), "hi");
  // The first handle is still open here, and the other spelling of the name must reach the same
  // busy port.
  HANDLE again = CreateFileA("COM40", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  // COM39 has no entry and COM41 has an entry without a device; both must give the same error.
  EXPECT_EQ(CreateFileA("\\\\.\\COM39", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileA("COM41", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

namespace {

TEST(SerialNames, ConsolesAreNoSerialPorts) {
  // The controlling terminal and the consoles stay files to CreateFile.
  HANDLE h = CreateFileA("/dev/tty1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The console may be absent or closed to this user, in which case the open fails and there is
  // nothing to check.
  if (h != INVALID_HANDLE_VALUE) {
    DCB dcb{};
    EXPECT_FALSE(GetCommState(h, &dcb));
    CloseHandle(h);
  }
  EXPECT_EQ(CreateFileA("/dev/ttyNOSUCH7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
