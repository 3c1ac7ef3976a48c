/*
 * Checks the short GBK text files that hold device names and a version, both as read and as
 * written. The fixture gives every test a fresh folder and stores its path in theApp.moduleFolder.
 * The test helpers reach that folder by its host path, the tested functions by its Windows path.
 * As theApp is shared by the process, two of these tests cannot run side by side in it.
 */
#include "device_names.h"
#include "module_state.h"

#include <w32/path.h>

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

class DeviceNames : public ::testing::Test {
 protected:
  // A module folder of the test's own: what one test writes there is not
  // there for the next.
  void SetUp() override {
    folder = ck_test::MakeTempDir("module");
    theApp.moduleFolder = w32::ToWindowsPath(folder) + L"\\";
  }
  void Write(const char* name, const std::string& text) {
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  }
  std::string Read(const char* name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder;
};

TEST_F(DeviceNames, ReadsFiveEntriesPaddedWithNull) {
  Write("scan.vm", "A\r\n\xc9\xa8\xc3\xe8\r\n");  // the second name is 扫描 in GBK
  EXPECT_EQ(GetDevName(2),
            (std::vector<std::wstring>{L"A", L"扫描", L"NULL", L"NULL", L"NULL"}));
  // Seven lines go in and five come out: the list is cut as well as padded.
  Write("pic.vm", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  EXPECT_EQ(GetDevName(1), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
  // Numbers 3 and 0 give an empty list, not five NULL entries.
  EXPECT_TRUE(GetDevName(3).empty());
  EXPECT_TRUE(GetDevName(0).empty());
}

TEST_F(DeviceNames, AMissingFileGivesNoEntries) { EXPECT_TRUE(GetDevName(1).empty()); }

TEST_F(DeviceNames, WritesGbkLinesEndingInCrLf) {
  EXPECT_EQ(SetDevName(1, {L"A", L"扫描"}), 0);
  EXPECT_EQ(Read("pic.vm"), "A\r\n\xc9\xa8\xc3\xe8\r\n");
  EXPECT_EQ(SetDevName(1, {L"B"}), 0);  // the file is written whole
  EXPECT_EQ(Read("pic.vm"), "B\r\n");
  EXPECT_EQ(SetDevName(3, {L"C"}), 0);
}

TEST_F(DeviceNames, VersionIsTheSecondLine) {
  EXPECT_EQ(GetVersion(), L"");
  Write("version.vm", "2024\r\n");
  // One line alone is not taken for the version.
  EXPECT_EQ(GetVersion(), L"");
  Write("version.vm", "2024\r\n1.3.0.0\r\n2024-05-01\r\n");
  EXPECT_EQ(GetVersion(), L"1.3.0.0");
}

}  // namespace
}  // namespace velmora
