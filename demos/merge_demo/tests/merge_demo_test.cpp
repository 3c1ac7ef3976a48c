// The merge demo over the YuConvert stand-in, with the fixed JPEG files
// placed in D:\: the calls it makes, what it shows, and the documents
// written. Its Qt dialog runs offscreen.
#include "document_pages.h"
#include "merge_demo_controller.h"
#include "merge_demo_window.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>
#include <w32/path.h>
#include <w32/testing/ui.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// QApplication refers to argc and argv for its whole life, so they are static. Tests that create
// widgets call this first; the logic tests do without it.
QApplication& App() {
  static int argc = 1;
  static char name[] = "merge_demo_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Stands in for the window in the logic tests. It keeps texts as UTF-8 for comparison with plain
// literals and ignores captions.
class RecordingView : public yumerge::MergeDemoView {
 public:
  void ShowMessage(const std::wstring& text, const std::wstring&) override { messages.push_back(w32::WideToUtf8(text)); }
  void SetTifButtonText(const std::wstring& text) override { tifText = w32::WideToUtf8(text); }
  void ShowAbout() override { ++abouts; }
  Lines messages;
  std::string tifText;
  int abouts = 0;
};

class MergeDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script tells the library where to write its journal, so it has to be in place before the
    // first library call.
    files_.WriteScript("journal = " + files_.dir() + "/journal.txt\n");
    int size = 100;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "123.jpg"}) {
      // Each picture gets its own size: 100 x 75, 120 x 90, 140 x 105 and 160 x 120. The PDF press
      // uses 123.jpg and the TIFF press 3.jpg; the other two serve both.
      QImage picture(size, size * 3 / 4, QImage::Format_RGB32);
      picture.fill(QColor(size, 80, 160));
      ASSERT_TRUE(picture.save(QString::fromStdString(D(name)), "JPEG"));
      size += 20;
    }
  }
  // The demo names its files by Windows paths; the host path lets Qt and the standard streams
  // reach the same files.
  static std::string D(const std::string& name) { return w32::ToHostPath("D:\\" + name); }
  // The temporary stream is closed at the end of the statement, so the settings are on disk before
  // the dialog logic reads them.
  void WriteSettings(const std::string& text) { std::ofstream(D("Convert.ini")) << text; }

  ck_test::ScriptAndJournal files_{"YUCONVERT_SCRIPT", "YUCONVERT_JOURNAL", "merge"};
  RecordingView view_;
  // Holds a reference to view_, so it has to be declared after it.
  yumerge::CSample_YuConvert_DemoDlg dlg_{view_};
};

// The order is the page order of the PDF: 2, 1, 123.
const Lines kPdfPress = {"AddFileToPDFList D:\\2.jpg -> 1", "AddFileToPDFList D:\\1.jpg -> 1",
                         "AddFileToPDFList D:\\123.jpg -> 1", "ConvertToPDF D:\\3.pdf 95 -> 1"};

// Just the type differs between presses; -1 stands for a missing settings file.
Lines TifPress(int type) {
  return {"ClearConvert 1 -> 1",
          "AddFileToTIFList D:\\1.jpg -> 1",
          "AddFileToTIFList D:\\2.jpg -> 1",
          "AddFileToTIFList D:\\3.jpg -> 1",
          "SetTifCodeOption " + std::to_string(type) + " 75 -> 1",
          "ConvertToTif D:\\3.tif -> 1"};
}

TEST_F(MergeDemoTest, OpeningNamesTheTifButton) {
  dlg_.OnInitDialog();
  EXPECT_EQ(view_.tifText, "合并TIF");
}

TEST_F(MergeDemoTest, TwoPdfPressesCallFourFunctionsEachWithoutClearing) {
  dlg_.OnMergePdf();
  EXPECT_EQ(files_.JournalLines(), kPdfPress);
  EXPECT_EQ(demos_test::PdfPageCount(D("3.pdf")), 3);
  dlg_.OnMergePdf();
  Lines twice = kPdfPress;
  twice.insert(twice.end(), kPdfPress.begin(), kPdfPress.end());
  EXPECT_EQ(files_.JournalLines(), twice);
  // The library keeps its list: the second PDF has the first three pages again.
  EXPECT_EQ(demos_test::PdfPageCount(D("3.pdf")), 6);
  // A PDF press reports nothing to the user, even on the second run.
  EXPECT_TRUE(view_.messages.empty());
}

struct TifCase {
  const char* what;
  const char* settings;  // null: no Convert.ini
  int type;
  Lines messages;
};

TEST_F(MergeDemoTest, TifPressTakesTheTypeFromConvertIni) {
  // A missing file gives -1 and no message, while a file without the key gives the default 1 and a
  // message. The last case also checks that the lookup ignores letter case and the blanks around
  // the equals sign.
  const TifCase cases[] = {
      {"no settings file", nullptr, -1, {}},
      {"type 2", "[Convert]\r\nType=2\r\n", 2, {"当前设置为2"}},
      {"no type key", "[Convert]\r\nQuality=3\r\n", 1, {"当前设置为1"}},
      {"group 4", "[convert]\r\ntype = 4\r\n", 4, {"当前设置为4"}},
  };
  for (const TifCase& c : cases) {
    // Removes the settings of the case before, or of another test, so that a null entry really
    // runs without a file.
    std::remove(D("Convert.ini").c_str());
    if (c.settings) WriteSettings(c.settings);
    // Starts a new journal, so each comparison covers one press.
    std::remove((files_.dir() + "/journal.txt").c_str());
    view_.messages.clear();
    dlg_.OnMergeTif();
    EXPECT_EQ(files_.JournalLines(), TifPress(c.type)) << c.what;
    EXPECT_EQ(view_.messages, c.messages) << c.what;
    // Three pages in each round show that the list is cleared between presses; without that the
    // second round would give six.
    EXPECT_EQ(demos_test::TiffPageCount(D("3.tif")), 3) << c.what;
  }
}

TEST_F(MergeDemoTest, AboutCommands) {
  // 16 and 31 are the two ends of the accepted range; 15 and 32 below lie just outside it.
  EXPECT_TRUE(dlg_.OnSysCommand(16));
  EXPECT_TRUE(dlg_.OnSysCommand(31));
  EXPECT_TRUE(dlg_.OnSysCommand(0x10010));  // only the low 16 bits count
  EXPECT_FALSE(dlg_.OnSysCommand(15));
  EXPECT_FALSE(dlg_.OnSysCommand(32));
  EXPECT_FALSE(dlg_.OnSysCommand(0xF060));  // SC_CLOSE: default handling
  // The three accepted commands each ran the box once, and the refused ones left it alone.
  EXPECT_EQ(view_.abouts, 3);
}

TEST_F(MergeDemoTest, DialogOffscreen) {
  App();
  w32::testing::ClearPromptJournal();
  WriteSettings("[Convert]\nType=2\n");
  yumerge::MergeDemoWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Sample_YuConvert_Demo"));
  EXPECT_EQ(window.pdfButton()->text(), QString::fromUtf8("合并PDF"));
  // The label set by the logic, not the one the constructor first gave the button.
  EXPECT_EQ(window.tifButton()->text(), QString::fromUtf8("合并TIF"));
  EXPECT_EQ(window.okButton()->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(window.cancelButton()->text(), QString::fromUtf8("取消"));
  // click() runs the whole press before it returns, so the prompt and the journal can be read at
  // once. The message box must not wait for a user here.
  window.tifButton()->click();
  auto prompts = w32::testing::PromptJournal();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].request.text, L"当前设置为2");
  EXPECT_EQ(files_.JournalLines(), TifPress(2));
  window.pdfButton()->click();
  EXPECT_EQ(files_.JournalLinesStartingWith("ConvertToPDF"), (Lines{"ConvertToPDF D:\\3.pdf 95 -> 1"}));

  // Relies on the unattended path, where the box is opened without a loop of its own. Otherwise
  // this call would block and the lookup below would come too late.
  window.ShowAbout();
  auto* about = window.findChild<yumerge::CAboutDlg*>();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于 Sample_YuConvert_Demo"));
  bool versionShown = false;
  // The icon is a QLabel as well, so the loop looks for the version text among the labels instead
  // of taking the first.
  for (QLabel* label : about->findChildren<QLabel*>())
    versionShown |= label->text() == QString::fromUtf8("Sample_YuConvert_Demo，1.0 版");
  EXPECT_TRUE(versionShown);
  // The box has a single button, so the lookup needs no name. Deletion on close is deferred to the
  // event loop, so the pointer can still be used in the next check.
  about->findChild<QPushButton*>()->click();
  EXPECT_FALSE(about->isVisible());
  window.cancelButton()->click();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
