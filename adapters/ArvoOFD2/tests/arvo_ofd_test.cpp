// The OFD save wrapper through dlopen, as an application loads it, with the
// real converter beside it.
#include <convert_test_util.h>
#include <exported_names.h>

#include <memory>

namespace {

using convert_test::ReadAll;
using convert_test::Shell;
using convert_test::Quote;

using InitFn = int (*)();
using SaveFileFn = int (*)(const char*, const char*);
using SaveFileExFn = int (*)(const char*, const char*, float);

// Each test gets its own load of the wrapper and a fresh 320x240 JPEG below work_, so a package
// written by one test is not seen by the next.
class ArvoOfdTest : public convert_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    arvo_.reset(new ck_test::Library(ck_test::BinDir() + "/libArvoOFD2.so"));
    ASSERT_TRUE(arvo_->ok()) << arvo_->error();
    init_ = arvo_->Get<InitFn>("Init");
    saveFile_ = arvo_->Get<SaveFileFn>("SaveFile");
    saveFileEx_ = arvo_->Get<SaveFileExFn>("SaveFileEx");
    // A missing export stops the test here instead of crashing on a null pointer in its body; the
    // unloaded library itself is caught by the ok() check before.
    ASSERT_TRUE(init_ && saveFile_ && saveFileEx_);
    jpeg_ = work_ + "/page.jpg";
    ASSERT_TRUE(convert_test::MakeImage(jpeg_, 320, 240, 96));
  }

  // Counts the pages by the package's entry names: a page keeps its content in an entry with
  // Content.xml in its name, so a package of two pages answers 2. A package without such entries
  // answers 0.
  int PageCount(const std::string& package) {
    int pages = 0;
    for (const std::string& entry : convert_test::ZipEntries(package))
      if (entry.find("Content.xml") != std::string::npos) ++pages;
    return pages;
  }

  std::unique_ptr<ck_test::Library> arvo_;
  InitFn init_ = nullptr;
  SaveFileFn saveFile_ = nullptr;
  SaveFileExFn saveFileEx_ = nullptr;
  std::string jpeg_;
};

TEST_F(ArvoOfdTest, InitAnswersZero) { EXPECT_EQ(init_(), 0); }

// The wrapper refuses by length alone: "ab" has two characters and "" none, both below the three
// it asks for, so neither the suffix nor the source's existence matters yet.
TEST_F(ArvoOfdTest, MissingOrShortPathsAreBadArguments) {
  struct Case {
    const char* source;
    const char* destination;
  } cases[] = {{nullptr, "out.ofd"}, {"in.jpg", nullptr}, {"in.jpg", "ab"}, {"in.jpg", ""}};
  for (const Case& c : cases) {
    // The second case has a null destination, so the failure message prints a word in its place.
    EXPECT_EQ(saveFile_(c.source, c.destination), -207) << (c.destination ? c.destination : "null");
    EXPECT_EQ(saveFileEx_(c.source, c.destination, 50.0f), -207);
  }
  // Nothing reached the converter: it writes no log for these.
  EXPECT_EQ(LogText(), "");
}

// The opposite side of the length check: "a.x" has exactly three characters and passes it, so the
// refusal comes back as -202 and not -207.
TEST_F(ArvoOfdTest, ConverterFailuresAreConversionFailed) {
  // "a.x" is a relative path, so the test moves to a temporary folder first; a file made by
  // mistake would land there and be found by the check below.
  const std::string cwd = ck_test::MakeTempDir("cwd");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  // Three characters without the "ofd" suffix reach the converter, which refuses.
  EXPECT_EQ(saveFile_(jpeg_.c_str(), "a.x"), -202);
  EXPECT_EQ(saveFile_(jpeg_.c_str(), (work_ + "/out.pdf").c_str()), -202);
  // A source that does not exist.
  EXPECT_EQ(saveFile_((work_ + "/missing.jpg").c_str(), (work_ + "/missing.ofd").c_str()), -202);
  EXPECT_FALSE(ck_test::PathExists(cwd + "/a.x"));
  EXPECT_FALSE(ck_test::PathExists(work_ + "/out.pdf"));
}

// The second save goes to the same destination and must add to the package, not replace it: the
// count goes from 1 to 2. The "made" folder is not created by the test.
TEST_F(ArvoOfdTest, WritesAPackageAndAppendsPages) {
  const std::string dest = work_ + "/made/a.ofd";
  ASSERT_EQ(saveFile_(jpeg_.c_str(), dest.c_str()), 0);
  EXPECT_EQ(Shell("unzip -tq " + Quote(dest)).status, 0);
  EXPECT_EQ(PageCount(dest), 1);
  ASSERT_EQ(saveFileEx_(jpeg_.c_str(), dest.c_str(), 50.0f), 0);
  EXPECT_EQ(PageCount(dest), 2);
  EXPECT_EQ(convert_test::ExternalChecks(dest), "");
}

// The converter logs when it takes the ratio as 100; a ratio of 0 reaches
// it that way, as SaveFile's fixed 100 does, while 50 passes as it is.
TEST_F(ArvoOfdTest, RatioReachesTheConverter) {
  struct Case {
    float ratio;
    bool hundred;
  } cases[] = {{0.0f, true}, {50.0f, false}};
  for (const Case& c : cases) {
    const std::string log = home_ + "/AppData/pemdar/convert/Record.log";
    // Each round starts without a log, otherwise the line from ratio 0 would still be found in the
    // round for 50.
    std::remove(log.c_str());
    const std::string dest = work_ + "/ratio" + std::to_string(static_cast<int>(c.ratio)) + ".ofd";
    ASSERT_EQ(saveFileEx_(jpeg_.c_str(), dest.c_str(), c.ratio), 0);
    EXPECT_EQ(LogText().find("fCompressionRatio is 100") != std::string::npos, c.hundred) << c.ratio;
  }
  // Removed once more, so that the line found below can only come from SaveFile.
  std::remove((home_ + "/AppData/pemdar/convert/Record.log").c_str());
  ASSERT_EQ(saveFile_(jpeg_.c_str(), (work_ + "/plain.ofd").c_str()), 0);
  EXPECT_NE(LogText().find("fCompressionRatio is 100"), std::string::npos);
}

// The whole list is compared, so an extra exported symbol fails the test as a missing one does.
TEST_F(ArvoOfdTest, ExportsExactlyTheThreeFunctions) {
  EXPECT_EQ(adapter_test::ExportedNames("libArvoOFD2.so"), "Init\nSaveFile\nSaveFileEx\n");
}

}  // namespace
