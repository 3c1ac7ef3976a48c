/*
 * Exercises the configuration store against real files in a temporary client folder. The fixture
 * points the store at that folder, and each test writes VMconfig.xml or UpdateInfo.xml through
 * Business or Info before reading or changing values through the store. The store's paths are set
 * by free functions and outlive a call, so SetUp sets them anew for every fixture test.
 */
#include "config_store.h"
#include "signing.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using update_test::ReadFile;
using update_test::WriteFile;

// A client folder of the test's own with VMconfig.xml and UpdateInfo.xml.
class ConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = ck_test::MakeTempDir("store");
    mkdir((host_ + "/config").c_str(), 0755);
    mkdir((host_ + "/UpdateFile").c_str(), 0755);
    // The store takes Windows paths with a trailing backslash, while the helpers here write
    // through the host path of the same folder.
    dir_ = w32::ToWindowsPathUtf8(host_) + "\\";
    ASSERT_TRUE(update::SetStorePathsFromClientFolder(dir_));
  }
  void Business(const std::string& body) {
    WriteFile(host_ + "/config/VMconfig.xml", "<?xml version=\"1.0\" ?>\n<VM_bussiness>" + body +
                                                  "</VM_bussiness>\n");
  }
  void Info(const std::string& body) {
    WriteFile(host_ + "/UpdateFile/UpdateInfo.xml", "<UpdateInfo>" + body + "</UpdateInfo>");
  }
  std::string host_, dir_;
};

TEST_F(ConfigStoreTest, BusinessReadsFirstElementAndFailsOnEmptyOrMissing) {
  // The first url1 is empty and counts as a failure; url2 appears twice to show that the first
  // value wins. "keep" shows that a failed read leaves the output alone.
  Business("<url1></url1><url2>b</url2><url2>c</url2><endFlag>0</endFlag>");
  std::string value = "keep";
  EXPECT_FALSE(update::ReadBusinessConfig("url1", &value));
  EXPECT_FALSE(update::ReadBusinessConfig("nothere", &value));
  EXPECT_EQ(value, "keep");
  ASSERT_TRUE(update::ReadBusinessConfig("url2", &value));
  EXPECT_EQ(value, "b");
}

TEST_F(ConfigStoreTest, WriterSetsEveryMatchAndNeverAdds) {
  // One url1 has text and the other has no text node at all, so the writer must both replace a
  // text and create one.
  Business("<url1>a</url1><url1/><endFlag>3</endFlag>");
  ASSERT_TRUE(update::WriteBusinessConfig("url1", "https://x/UpdateInfo.xml"));
  std::string text = ReadFile(host_ + "/config/VMconfig.xml");
  EXPECT_EQ(text.find("<url1>a</url1>"), std::string::npos);
  size_t first = text.find("https://x/UpdateInfo.xml");
  ASSERT_NE(first, std::string::npos);
  // A second occurrence of the address proves that the empty element was filled too.
  EXPECT_NE(text.find("https://x/UpdateInfo.xml", first + 1), std::string::npos);
  EXPECT_FALSE(update::WriteBusinessConfig("missing", "1"));
  EXPECT_EQ(ReadFile(host_ + "/config/VMconfig.xml").find("missing"), std::string::npos);
  std::string flag;
  ASSERT_TRUE(update::ReadBusinessConfig("endFlag", &flag));
  EXPECT_EQ(flag, "3");
}

TEST_F(ConfigStoreTest, FailuresOfTheFileReadFalse) {
  std::string value;
  // Must come before the first Business call, since SetUp creates the folder but no VMconfig.xml.
  EXPECT_FALSE(update::ReadBusinessConfig("url1", &value));  // no file
  Business("<url1>a");                                         // malformed
  EXPECT_FALSE(update::ReadBusinessConfig("url1", &value));
  EXPECT_FALSE(update::WriteBusinessConfig("url1", "b"));
  // Well-formed this time, so it is the root's name that makes the read fail.
  WriteFile(host_ + "/config/VMconfig.xml", "<Other><url1>a</url1></Other>");
  EXPECT_FALSE(update::ReadBusinessConfig("url1", &value));
}

TEST_F(ConfigStoreTest, UpdateInfoNamesCompareCaseSensitively) {
  // "MD5" must not answer to "md5", and the second fileTotal must not replace the first.
  Info("<config name=\"MD5\">ABC</config><config name=\"fileTotal\">3 abc</config>"
       "<config name=\"word\">abc</config><config name=\"empty\"></config>"
       "<config name=\"fileTotal\">9</config>");
  std::string value;
  EXPECT_FALSE(update::ReadUpdateConfig("md5", &value));
  EXPECT_FALSE(update::ReadUpdateConfig("empty", &value));
  int n = -1;
  ASSERT_TRUE(update::ReadUpdateConfigInt("fileTotal", &n));
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(update::ReadUpdateConfigInt("word", &n));
  // A text without leading digits still reads as true with 0; n held 3 before, so the 0 was really
  // stored.
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(update::ReadUpdateConfigInt("none", &n));
}

TEST(ConfigStorePaths, TooLongPathsAreRefusedNotCut) {
  // Stores a valid path first, so that the check after the refused call can show it unchanged.
  ASSERT_TRUE(update::SetBusinessConfigPath("C:\\a\\config\\VMconfig.xml"));
  EXPECT_FALSE(update::SetBusinessConfigPath(std::string(128, 'x')));
  EXPECT_EQ(update::BusinessConfigPath(), "C:\\a\\config\\VMconfig.xml");
  // The folder is 3 + 98 + 1 = 102 characters, and "UpdateFile\UpdateInfo.xml" adds 25, which
  // makes 127 and fits. One more "d" makes 128, the length refused above.
  EXPECT_TRUE(update::SetStorePathsFromClientFolder("C:\\" + std::string(98, 'd') + "\\"));
  EXPECT_FALSE(update::SetStorePathsFromClientFolder("C:\\" + std::string(99, 'd') + "\\"));
}

}  // namespace
