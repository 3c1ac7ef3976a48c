// Pictures taken from a scan folder: UUID names in place, the resolution
// floor on the first call only, and later calls taking only new files.
#include "picture_intake.h"

#include "dpi_pictures.h"
#include "minimum_dpi.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"

#include <w32/path.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace velmora {
namespace {

std::string Host(const std::wstring& p) { return w32::ToHostPath(p); }

TEST(EnsureMinimumDpi, RaisesOnlyEqualLowResolutions) {
  mkdir(Host(L"C:\\dpi").c_str(), 0755);
  const std::string low = Host(L"C:\\dpi\\low.jpg"), mixed = Host(L"C:\\dpi\\mixed.jpg");
  // Resolutions are in dots per metre: 3780 * 0.0254 is 96 dpi, and the expected 7875 is 200 dpi.
  // The tolerance of 40 covers one whole dot per inch, about 39.4 dots per metre.
  WriteJpegWithDpm(low, 3780, 3780);    // 96/96 dpi
  WriteJpegWithDpm(mixed, 3780, 5906);  // 96/150 dpi
  EXPECT_TRUE(EnsureMinimumDpi(low));
  // True does not mean changed: the mixed file is left as it is and still counts as success, while
  // a file that is not a JPEG gives false.
  EXPECT_TRUE(EnsureMinimumDpi(mixed));
  int x, y;
  ReadDpm(low, &x, &y);
  EXPECT_NEAR(x, 7875, 40);  // JPEG keeps whole dots per inch
  EXPECT_EQ(x, y);
  ReadDpm(mixed, &x, &y);
  EXPECT_NEAR(x, 3780, 40);
  EXPECT_NEAR(y, 5906, 40);
  std::ofstream(Host(L"C:\\dpi\\p.png")) << "not a jpeg";
  EXPECT_FALSE(EnsureMinimumDpi(Host(L"C:\\dpi\\p.png")));
}

// A fresh picture list and its dialog.
class Intake : public ::testing::Test {
 protected:
  void SetUp() override {
    Pictures() = PictureLists{};
    theApp.bSpecialEditFlag = 0;
    // A fatal failure in SetUp keeps the test body from running on a dialog without windows.
    ASSERT_TRUE(dialog.Create(nullptr));
  }
  CMyVideo dialog;
};

TEST_F(Intake, ShowPicRenamesInPlaceThenTakesOnlyNewFiles) {
  std::filesystem::remove_all(Host(L"C:\\scan"));  // an earlier round of the run left its files
  mkdir(Host(L"C:\\scan").c_str(), 0755);
  WriteJpegWithDpm(Host(L"C:\\scan\\a.jpg"), 3780, 3780);
  WriteJpegWithDpm(Host(L"C:\\scan\\b.png"), 3780, 3780);
  ASSERT_EQ(ShowPic(dialog, L"C:\\scan"), 0);
  // A reference to the shared list, so the later size checks see what the next ShowPic calls add.
  auto& pictures = Pictures().pictures;
  ASSERT_EQ(pictures.size(), 2u);
  std::vector<std::wstring> names{pictures[0].name, pictures[1].name};
  // The order in which a folder is read is not fixed, so a sorted copy is compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"C:\\scan\\a.jpg", L"C:\\scan\\b.png"}));
  // A record keeps the original file in name, while path points to the renamed one with its
  // extension kept.
  const std::wregex uuid(LR"(C:\\scan\\[0-9A-Fa-f-]{36}\.(jpg|png))");
  for (const auto& r : pictures) {
    EXPECT_TRUE(std::regex_match(r.path, uuid)) << r.path;
    struct stat st;
    EXPECT_EQ(stat(Host(r.path).c_str(), &st), 0);
  }
  EXPECT_EQ(dialog.list208.GetItemCount(), 2);

  WriteJpegWithDpm(Host(L"C:\\scan\\c.jpg"), 3780, 3780);
  // The two renamed files are still in the folder under their UUID names. They must be recognised
  // by path, or this call would take them a second time.
  ASSERT_EQ(ShowPic(dialog, L"C:\\scan"), 0);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[2].name, L"C:\\scan\\c.jpg");
  int x, y;
  ReadDpm(Host(pictures[2].path), &x, &y);
  EXPECT_NEAR(x, 3780, 40);  // the resolution step runs on the first call only

  std::ofstream(Host(L"C:\\scan\\d.jpeg2")) << "x";
  // The extension is not a picture type, so there is nothing to take: the answer is -1 and the
  // list stays as it was.
  EXPECT_EQ(ShowPic(dialog, L"C:\\scan"), -1);
  EXPECT_EQ(pictures.size(), 3u);
}

// Runs the worker on a thread of its own while this (the page's) thread
// pumps, as the control does.
int RunSelectWorker(CMyVideo& dialog, const SelectFileRequest& request) {
  // Starts at a value other than the expected 0, so a worker that never sets it can't pass.
  int rc = 1;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    rc = SelectFileWorker(dialog, request);
    done = true;
  });
  // The worker has the page's thread add the pictures, so this thread must handle messages in the
  // meantime; joining at once would leave both waiting for each other. The flag is set after rc,
  // and the join makes rc readable here.
  w32::testing::PumpUntil([&] { return done.load(); }, 10000);
  worker.join();
  return rc;
}

TEST_F(Intake, SelectFileCopiesUnderUuidNamesAndAddsOnThePageThread) {
  mkdir(Host(L"C:\\pick").c_str(), 0755);
  WriteJpegWithDpm(Host(L"C:\\pick\\a.jpg"), 3780, 3780);
  std::ofstream(Host(L"C:\\pick\\b.pdf")) << "%PDF";
  // Without a script the dialog is cancelled: nothing is taken.
  w32::testing::ClearPromptScript();
  EXPECT_EQ(RunSelectWorker(dialog, {}), 0);
  EXPECT_TRUE(Pictures().pictures.empty());

  // The bar separates the chosen files. Records come in the order of the choice, so this list
  // needs no sorting.
  w32::testing::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\pick\\a.jpg|C:\\pick\\b.pdf"});
  EXPECT_EQ(RunSelectWorker(dialog, {}), 0);
  auto& pictures = Pictures().pictures;
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].name, L"C:\\pick\\a.jpg");
  EXPECT_EQ(pictures[1].name, L"C:\\pick\\b.pdf");
  const std::wregex uuid(LR"(C:\\VMTemp\\[0-9A-Fa-f-]{36}\.(jpg|pdf))");
  for (const auto& r : pictures) EXPECT_TRUE(std::regex_match(r.path, uuid)) << r.path;
  struct stat st;
  EXPECT_EQ(stat(Host(L"C:\\pick\\a.jpg").c_str(), &st), 0);  // the original stays

  // Chosen again: the names are known and passed over.
  w32::testing::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\pick\\a.jpg"});
  // The choice is compared with the original paths kept in name. The UUID paths could not show a
  // repeat, as a new copy gets a new one.
  EXPECT_EQ(RunSelectWorker(dialog, {}), 0);
  EXPECT_EQ(pictures.size(), 2u);
}

TEST_F(Intake, SelectFileInReplaceModeReplacesTheCheckedPictureInPlace) {
  mkdir(Host(L"C:\\pick").c_str(), 0755);
  WriteJpegWithDpm(Host(L"C:\\pick\\old.jpg"), 3780, 3780);
  WriteJpegWithDpm(Host(L"C:\\pick\\new.jpg"), 3780, 3780);
  w32::testing::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\pick\\old.jpg"});
  // The first picture is taken in the normal way, so the record to be replaced has a real copy and
  // an id given by the dialog.
  ASSERT_EQ(RunSelectWorker(dialog, {}), 0);
  auto& pictures = Pictures().pictures;
  ASSERT_EQ(pictures.size(), 1u);
  const std::wstring oldPath = pictures[0].path;

  // One checked picture with the replace switch on: the pick takes its place.
  theApp.bSpecialEditFlag = 1;
  theApp.checkedCount = 1;
  // The target is found by id, and the switch, the checked count and the request's replaceMode are
  // set along with it. Together they describe one checked picture to be replaced.
  theApp.checkedId = pictures[0].id;
  SelectFileRequest request;
  request.replaceMode = true;
  w32::testing::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\pick\\new.jpg"});
  EXPECT_EQ(RunSelectWorker(dialog, request), 0);
  // theApp outlives the test and SetUp resets just the special edit flag, so the count has to be
  // cleared here.
  theApp.bSpecialEditFlag = 0;
  theApp.checkedCount = 0;
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].name, L"C:\\pick\\new.jpg");
  EXPECT_EQ(pictures[0].state, kReplacingCapture);
  EXPECT_TRUE(std::regex_match(pictures[0].path, std::wregex(LR"(C:\\VMTemp\\[0-9A-Fa-f-]{36}\.jpg)")))
      << pictures[0].path;
  EXPECT_NE(pictures[0].path, oldPath);
  // The old record moves to the replaced list with its name and path intact; the new one takes its
  // slot, so neither list nor thumbnails grow.
  ASSERT_EQ(Pictures().replaced.size(), 1u);
  EXPECT_EQ(Pictures().replaced[0].name, L"C:\\pick\\old.jpg");
  EXPECT_EQ(Pictures().replaced[0].path, oldPath);
  EXPECT_EQ(dialog.list208.GetItemCount(), 1);
}

TEST_F(Intake, SelectFileOversizedPictureShowsItsLimitAndTakesNothing) {
  mkdir(Host(L"C:\\big").c_str(), 0755);
  {
    std::ofstream big(Host(L"C:\\big\\big.jpg"), std::ios::binary);
    // Writing one byte at the last position gives a file of exactly 3072 * 1024 bytes, 3 MB, which
    // is over the 2 MB named in the message. The inner scope closes it before the worker looks at
    // its size.
    big.seekp(3072 * 1024 - 1);
    big.put('x');
  }
  w32::testing::ClearPromptJournal();
  w32::testing::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\big\\big.jpg"});
  EXPECT_EQ(RunSelectWorker(dialog, {}), 0);
  EXPECT_TRUE(Pictures().pictures.empty());
  std::vector<std::wstring> texts;
  for (const auto& e : w32::testing::PromptJournal()) texts.push_back(e.request.text);
  // The journal also records the file dialog itself, so the warning is the second entry.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], L"温馨提示：该图片大小超过[2]MB，请重新选择！\n");
}

}  // namespace
}  // namespace velmora
