// Record.log as ImagetoOfd writes it: the records in order, each in the
// Windows build's byte form.
#include <regex>

#include "convert_test_util.h"

namespace {

using namespace convert_test;

// The texts of the log's records, each checked for its date and time form
// and its CR CR LF CR LF ending.
std::vector<std::string> RecordTexts(const std::string& log) {
  std::vector<std::string> texts;
  const std::string end = "\r\r\n\r\n";
  // Month and day must come without a leading zero and the clock fields with two digits; two
  // spaces part date from time, and a space and a colon close the head.
  const std::regex head("^[1-9]\\d{3}-[1-9]\\d?-[1-9]\\d?  \\d{2}:\\d{2}:\\d{2} :");
  size_t start = 0;
  while (start < log.size()) {
    const size_t stop = log.find(end, start);
    if (stop == std::string::npos) {
      ADD_FAILURE() << "record without its ending: " << log.substr(start);
      break;
    }
    // The ending is cut off here, so the returned texts hold neither head nor ending.
    const std::string record = log.substr(start, stop - start);
    std::smatch m;
    // A record with a bad head fails the test and is left out, so the indexes of later texts move
    // down by one.
    if (!std::regex_search(record, m, head)) ADD_FAILURE() << "record head: " << record;
    else texts.push_back(record.substr(m.length()));
    start = stop + end.size();
  }
  return texts;
}

class RecordLogTest : public ExportTest {};

// The call passes a ratio of 0, and the first record is expected to show it as 100.
TEST_F(RecordLogTest, LinesOfANewPackageInOrder) {
  const std::string src = work_ + "/page.png";
  ASSERT_TRUE(MakeImage(src, 96, 96, 0));
  const std::string dest = work_ + "/new/log.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 0.0f));
  const std::vector<std::string> texts = RecordTexts(LogText());
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], "fCompressionRatio is 100");
  EXPECT_EQ(texts[1].rfind("DllPath: /", 0), 0u) << texts[1];
  EXPECT_EQ(texts[1], "DllPath: " + std::string(realpath(ck_test::BinDir().c_str(), nullptr)));
  // The plug-in list: the library's folder, then Qt's own; never "./".
  size_t i = 2;
  // "DllPath: " is nine characters long, so substr(9) leaves the bare folder, which must also head
  // the plug-in list.
  EXPECT_EQ(texts[i++], texts[1].substr(9));
  // The number of plug-in folders is left open: the loop runs to the first "destofd is " record or
  // to the end of the log.
  while (i < texts.size() && texts[i].rfind("destofd is ", 0) != 0) {
    EXPECT_EQ(texts[i].find("./"), std::string::npos);
    ++i;
  }
  // Keeps begin() + i inside the vector when no "destofd is " record was found; the comparison
  // below then demands exactly six records.
  ASSERT_LT(i + 5, texts.size() + 1);
  const std::vector<std::string> rest(texts.begin() + i, texts.end());
  // The fifth text is the new folder's path followed directly by "mkpath true", with no space
  // between.
  const std::vector<std::string> expected = {"destofd is " + dest, "srcImagePath is " + src, "AddImageToOfd begin",
                                             "ImageToOfd end", work_ + "/newmkpath true", "AddImageToOfd end"};
  EXPECT_EQ(rest, expected);
}

TEST_F(RecordLogTest, RefusedSuffixLogsTheDestinationOnly) {
  const std::string dest = work_ + "/out.pdf";
  EXPECT_FALSE(imageToOfd_("/nowhere.jpg", dest.c_str(), 50.0f));
  const std::vector<std::string> texts = RecordTexts(LogText());
  ASSERT_FALSE(texts.empty());
  // With this record last, nothing about the missing source image may follow it.
  EXPECT_EQ(texts.back(), "destofd is " + dest);
  for (const std::string& t : texts) EXPECT_EQ(t.find("fCompressionRatio"), std::string::npos);
}

TEST_F(RecordLogTest, UnreadableImageIsLogged) {
  const std::string src = work_ + "/broken.jpg";
  WriteAll(src, "definitely not an image");
  EXPECT_FALSE(imageToOfd_(src.c_str(), (work_ + "/b.ofd").c_str(), 100.0f));
  const std::string log = LogText();
  // The colon that ends the head and the record's ending are part of the search, so the whole text
  // must match, not a piece of a longer one.
  EXPECT_NE(log.find(":AddImageToOfd image is null\r\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find(":AddImageToOfd source is no image\r\r\n\r\n"), std::string::npos);
}

TEST_F(RecordLogTest, UnwritableLogDoesNotStopTheCall) {
  // A file where the log's folder should be.
  ASSERT_EQ(mkdir((home_ + "/AppData").c_str(), 0755), 0);
  // With a plain file at this path, no folder can be made there and no log opened below it, yet
  // the export must still return true.
  WriteAll(home_ + "/AppData/pemdar", "in the way");
  const std::string src = work_ + "/page.png";
  ASSERT_TRUE(MakeImage(src, 96, 96, 0));
  EXPECT_TRUE(imageToOfd_(src.c_str(), (work_ + "/c.ofd").c_str(), 100.0f));
}

}  // namespace
