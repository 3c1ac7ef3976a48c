// The picture dialog: records, binding, deletion, adding, thumbnails and
// reports, acting through the dialog's controls.
#include "dialog_input.h"
#include "fresh_state.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"
#include "picture_reports.h"
#include "picture_thumbnails.h"

#include <ck_test/solid_picture.h>
#include <ck_test/test_env.h>
#include <w32/presenter.h>
#include <w32/testing/shell.h>
#include <w32/testing/ui.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

using namespace velmora;

namespace {

// Checks the picture dialog from outside: a test seeds records, acts on the created dialog by
// simulated input or direct calls, and compares what is left. The state has two sides that must
// agree, the global Pictures() list and the dialog's own controls and mainEntries. The fixture
// clears the global side, creates the dialog and offers Load, which fills the records first and
// then has the dialog rebuild its lists from them. Binding, renumbering and deletion run as table
// rows through one shared test body; captions, adding, thumbnails, reports and tag parsing have
// tests of their own. Flags on theApp decide what an action may touch, so tests set them before
// acting.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// ASSERT_TRUE needs a void function and returns only from this helper; after a failed save the
// calling test still runs on, marked as failed.
void WritePicture(const std::wstring& path, int w, int h, COLORREF color) {
  ASSERT_TRUE(SUCCEEDED(ck_test::SolidPicture(w, h, color).Save(path.c_str())));
}

// One record for Load. With only a tag given, the state stays 1, a new picture; the tests use 0
// for one that came from the server.
struct Seed {
  std::wstring tag;
  int state = 1;
};

class PictureDialog : public ::testing::Test {
 protected:
  // The records are global and outlive a test, so they are reset before the dialog is created over
  // them. A failed Create is fatal here, and gtest then skips the test body.
  void SetUp() override {
    ResetPictureState();
    dir = Wide(ck_test::MakeTempDir("pictures"));
    ASSERT_TRUE(dialog.Create(nullptr));
  }

  // The same number and extension give the same path, so File(0) in a test body names the file
  // that Load wrote for record 0.
  std::wstring File(int i, const wchar_t* ext = L"jpg") {
    return dir + L"/p" + std::to_wstring(i) + L"." + ext;
  }

  // Records with files, as the list holds them after their downloads or
  // captures; the type list holds the given types.
  void Load(const std::vector<Seed>& seeds, const std::vector<std::wstring>& types, size_t servers = 0) {
    // Names, file ids and record ids follow the seed's position: seed 1 becomes p1.jpg, name1, f1
    // and id 1. Records are appended while ids count from 0, so ids match list positions only if
    // the list was empty before.
    for (size_t i = 0; i < seeds.size(); ++i) {
      PictureRecord r;
      r.path = File(static_cast<int>(i));
      WritePicture(r.path, 20, 10, RGB(0, 128, 0));
      r.name = L"name" + std::to_wstring(i);
      r.typeTag = seeds[i].tag;
      r.state = seeds[i].state;
      r.fileId = L"f" + std::to_wstring(i);
      r.id = static_cast<int>(i);
      // Derives the numbers from the tag: T[3] gives kind 1 and mainIndex 3, T[1_2] gives kind 2
      // and subIndex 2, with mainIndex left at its default. An unbound or malformed tag leaves the
      // three fields alone.
      ParsedTag p = ParseTag(r.typeTag);
      if (p.valid) {
        r.kind = p.secondary ? 2 : 1;
        (p.secondary ? r.subIndex : r.mainIndex) = p.secondary ? p.sub : p.main;
      }
      Pictures().pictures.push_back(r);
    }
    // Only the number of entries matters here; their contents stay at their defaults.
    theApp.downloadItems.resize(servers);
    // The lines and thumbnails have to exist before a test clicks on them, so the lists are
    // rebuilt here, after the last record is in.
    dialog.SetTypeList(types);
    dialog.RebuildMainEntries();
    dialog.RebuildThumbnails();
    dialog.RebuildSecondTypeList(false);
  }

  std::vector<std::wstring> Tags() const {
    std::vector<std::wstring> out;
    for (const auto& r : Pictures().pictures) out.push_back(r.typeTag);
    return out;
  }
  // Read from the control and not from the records, so comparing them with Tags() shows a list
  // that was not refreshed.
  std::vector<std::wstring> Captions() {
    std::vector<std::wstring> out;
    for (int i = 0; i < dialog.list208.GetItemCount(); ++i) out.push_back(dialog.list208.GetItemText(i));
    return out;
  }
  // The count is asserted first, since matching ids mean little if the list shows another number
  // of items. After a deletion the ids must have closed the gap.
  void ExpectIdsAreIndexes() {
    ASSERT_EQ(dialog.list208.GetItemCount(), static_cast<int>(Pictures().pictures.size()));
    for (size_t i = 0; i < Pictures().pictures.size(); ++i) EXPECT_EQ(Pictures().pictures[i].id, static_cast<int>(i));
  }
  // In list208's client coordinates. The item must exist, as its rectangle is what the point is
  // worked out from.
  POINT IconCentre(int item) {
    RECT r;
    dialog.list208.GetItemRect(item, &r, LVIR_ICON);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Three pixels inside the corner, so that the click lands on the box and not on its edge.
  POINT CheckBox(int item) {
    RECT r;
    dialog.list208.GetCheckRect(item, &r);
    return POINT{r.left + 3, r.top + 3};
  }
  std::vector<std::wstring> Prompts() { return PromptTexts(); }

  std::wstring dir;
  CMyVideo dialog;
};

// ---------------------------------------------------------------- table

class PictureTable;

// Rows are filled by position, so a field added or moved here shifts the values in every row
// below.
struct Row {
  const char* name;
  std::vector<Seed> seeds;
  std::vector<std::wstring> types;
  size_t servers;
  int editFlag;
  int special;
  // Gets the test for its hit points and the dialog for its controls; runs once, after the flags
  // are set.
  std::function<void(PictureTable*, CMyVideo&)> action;
  // Expected in record order, and compared with both the records and the captions. An empty string
  // is an unbound picture.
  std::vector<std::wstring> tags;
  std::vector<std::wstring> mainEntries;
  // Size of Pictures().deleted after the action. In these rows, removed pictures in state 1 do not
  // add to it.
  size_t deleted;
  // Texts in the order they came up. A popup menu counts too, with its item text, so a menu
  // followed by a warning gives two entries.
  std::vector<std::wstring> prompts;
};

// The using lines make the fixture's protected helpers public, because CheckItems and the row
// lambdas are not members.
class PictureTable : public PictureDialog, public ::testing::WithParamInterface<Row> {
 public:
  using PictureDialog::CheckBox;
  using PictureDialog::IconCentre;
};

// Real clicks on the boxes, so the items should start unticked: a click on a ticked box clears it
// again.
void CheckItems(PictureTable* t, CMyVideo& d, std::vector<int> items) {
  for (int i : items) input::LeftClick(d.list208, t->CheckBox(i));
}

TEST_P(PictureTable, Acts) {
  const Row& row = GetParam();
  Load(row.seeds, row.types, row.servers);
  // Set after Load, so the row's flags govern the action and not the building of the lists.
  theApp.m_globleEditFlag = row.editFlag;
  theApp.bSpecialEditFlag = row.special;
  row.action(this, dialog);
  EXPECT_EQ(Tags(), row.tags);
  EXPECT_EQ(Captions(), row.tags);
  EXPECT_EQ(dialog.mainEntries, row.mainEntries);
  EXPECT_EQ(Pictures().deleted.size(), row.deleted);
  EXPECT_EQ(Prompts(), row.prompts);
  ExpectIdsAreIndexes();
}

const std::vector<std::wstring> kT = {L"T"}, kTU = {L"T", L"U"};

// The last argument turns a row's name into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, PictureTable,
    ::testing::Values(
        Row{"BindUnboundAsThirdMain", {{L"T[1]"}, {L"T[2]"}, {L""}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {2});
              // T has two mains already, so the unbound picture becomes number 2 + 1 = 3 and a
              // T[3_0] entry appears.
              input::PickLine(d.list203, 0);
            },
            {L"T[1]", L"T[2]", L"T[3]"}, {L"T[1_0]", L"T[2_0]", L"T[3_0]"}, 0, {}},
        Row{"BindAgainKeepsNumber", {{L"T[1]"}, {L"T[2]"}, {L"T[3]"}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {2});
              // The picture's own T[3] must not count towards its new number: two other mains give
              // 3 again, not 4.
              input::PickLine(d.list203, 0);
            },
            {L"T[1]", L"T[2]", L"T[3]"}, {L"T[1_0]", L"T[2_0]", L"T[3_0]"}, 0, {}},
        Row{"RebindFirstMainToOtherType",
            {{L"T[1]"}, {L"T[2]"}, {L"T[3]"}, {L"T[1_1]"}, {L"T[2_1]"}}, kTU, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {0});
              // Record 0 leaves T for U[1], and T closes up: T[2] becomes T[1] and T[3] becomes
              // T[2]. T[1_1] has lost its main and is unbound, while T[2_1] follows its main to
              // T[1_1].
              input::PickLine(d.list203, 1);
            },
            {L"U[1]", L"T[1]", L"T[2]", L"", L"T[1_1]"}, {L"T[1_0]", L"T[2_0]", L"U[1_0]"}, 0, {}},
        Row{"BindSecondaryToSlotWithTwo", {{L"T[1]"}, {L"T[1_1]"}, {L"T[1_2]"}, {L""}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {3});
              input::PickLine(d.list204, 0);
            },
            {L"T[1]", L"T[1_1]", L"T[1_2]", L"T[1_3]"}, {L"T[1_0]"}, 0, {}},
        Row{"MainBecomesSecondaryOfOtherSlot",
            {{L"T[1]"}, {L"T[2]"}, {L"T[1_1]"}, {L"T[2_1]"}, {L"U[1]"}}, kTU, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {0});
              // The lines are the slots T[1_, T[2_ and U[1_. Moving the main T[1] under U[1]
              // empties its slot: T[1_1] becomes unbound, and T[2] with T[2_1] moves down to
              // number 1.
              input::PickLine(d.list204, 2);  // U[1_
            },
            {L"U[1_1]", L"T[1]", L"", L"T[1_1]", L"U[1]"}, {L"T[1_0]", L"U[1_0]"}, 0, {}},
        Row{"ServerPicturesNotRebound", {{L"", 0}, {L""}}, kT, 1, 0, 0,
            [](PictureTable* t, CMyVideo& d) {
              input::ClickBox(d.check210);
              // Select-all passes over the server picture when the edit flag is 0, so its box is
              // ticked directly. The pick must still skip it and give T[1] to the other picture.
              d.list208.SetCheck(0, TRUE);
              input::PickLine(d.list203, 0);
            },
            {L"", L"T[1]"}, {L"T[1_0]"}, 0, {}},
        // A type whose name holds another's: 身份证 must not count 证.
        Row{"ContainedTypeNameStaysApart", {{L"身份证[1]"}, {L""}}, {L"证", L"身份证"}, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {1});
              // Counting by a plain search for 证[ would find it in 身份证[1] and yield number 2. The
              // entries expected here follow the type list, which puts 证 first.
              input::PickLine(d.list203, 0);
            },
            {L"身份证[1]", L"证[1]"}, {L"证[1_0]", L"身份证[1_0]"}, 0, {}},
        Row{"SpecialRefusesTwoPictures", {{L"T[1]", 0}, {L"T[2]", 0}}, kTU, 2, 1, 1,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {0, 1});
              // With the special flag set, two ticked pictures stop the pick: one message, and
              // tags and entries stay unchanged.
              input::PickLine(d.list203, 1);
            },
            {L"T[1]", L"T[2]"}, {L"T[1_0]", L"T[2_0]"}, 0,
            {L"特殊权限下替换图片关系时每次只能选择一张图片进行操作，请知悉！"}},
        Row{"SpecialRebindMainDeletesItsType",
            {{L"T[1]", 0}, {L"T[2]", 0}, {L"T[1_1]", 1}, {L"U[1]", 0}}, kTU, 4, 1, 1,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {0});
              // The whole type goes, not just slot 1: T[2] and T[1_1] are both removed. Only T[2],
              // in state 0, is recorded as deleted. The moved picture joins the one existing main
              // of U as U[2].
              input::PickLine(d.list203, 1);
            },
            {L"U[2]", L"U[1]"}, {L"U[1_0]", L"U[2_0]"}, 1,
            {L"该图片是主材料图片，如果替换关系则此主图片对应材料下的所有有关图片将被删除！"}},
        Row{"SpecialCancelChangesNothing", {{L"T[1]", 0}, {L"U[1]", 0}}, kTU, 2, 1, 1,
            [](PictureTable* t, CMyVideo& d) {
              // The answer must be scripted before the pick, because the question comes up while
              // the pick is being handled. Rows that script no answer expect the action to go
              // ahead.
              w32::testing::ScriptPromptAnswer({L"MessageBox", L"", IDCANCEL, L""});
              CheckItems(t, d, {0});
              input::PickLine(d.list203, 1);
            },
            {L"T[1]", L"U[1]"}, {L"T[1_0]", L"U[1_0]"}, 0,
            {L"该图片是主材料图片，如果替换关系则此主图片对应材料下的所有有关图片将被删除！"}},
        Row{"SpecialMainIntoOwnSlotGoesWithItsPictures",
            {{L"T[1]", 0}, {L"T[1_1]", 0}, {L"U[1]", 0}}, kTU, 3, 1, 1,
            [](PictureTable* t, CMyVideo& d) {
              CheckItems(t, d, {0});
              // A main cannot become a secondary of the slot it heads, so it is removed together
              // with T[1_1]. Both were in state 0, hence two deleted records, and U[1] moves up to
              // id 0.
              input::PickLine(d.list204, 0);  // T[1_
            },
            {L"U[1]"}, {L"U[1_0]"}, 2,
            {L"该图片是主材料图片，如果替换关系则此主图片对应材料下的所有有关图片将被删除！"}},
        Row{"DeleteMainRenumbers",
            {{L"T[1]"}, {L"T[2]"}, {L"T[3]"}, {L"T[2_1]"}, {L"T[3_1]"}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) { d.DeleteItem(1); },
            {L"T[1]", L"T[2]", L"", L"T[2_1]"}, {L"T[1_0]", L"T[2_0]"}, 0, {}},
        Row{"DeleteSecondaryRenumbers", {{L"T[1]"}, {L"T[1_1]"}, {L"T[1_2]"}, {L"T[1_3]"}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) { d.DeleteItem(1); },
            {L"T[1]", L"T[1_1]", L"T[1_2]"}, {L"T[1_0]"}, 0, {}},
        // T[1] is inside T[10_1]: the tenth slot stays as it is.
        Row{"TenthSlotKeptOnDeletingFirst",
            {{L"T[1]"}, {L"T[2]"}, {L"T[3]"}, {L"T[4]"}, {L"T[5]"}, {L"T[6]"}, {L"T[7]"}, {L"T[8]"},
             {L"T[9]"}, {L"T[10]"}, {L"T[10_1]"}, {L"T[1_1]"}},
            kT, 0, 1, 0, [](PictureTable* t, CMyVideo& d) { d.DeleteItem(11); },
            {L"T[1]", L"T[2]", L"T[3]", L"T[4]", L"T[5]", L"T[6]", L"T[7]", L"T[8]", L"T[9]", L"T[10]",
             L"T[10_1]"},
            // The download order: T[1_1] moved its slot's entry to the end.
            {L"T[2_0]", L"T[3_0]", L"T[4_0]", L"T[5_0]", L"T[6_0]", L"T[7_0]", L"T[8_0]", L"T[9_0]",
             L"T[10_0]", L"T[1_0]"},
            0, {}},
        Row{"MenuDeleteServerWithoutEditFlagKeeps", {{L"T[1]", 6}}, kT, 1, 0, 0,
            [](PictureTable* t, CMyVideo& d) {
              // With the edit flag at 0 the menu still opens for state 6. The deletion is
              // recorded, yet the picture keeps its place, tag and entry.
              w32::testing::ScriptPromptAnswer({L"PopupMenu", L"", 32769, L""});
              input::RightClick(d.list208, t->IconCentre(0));
            },
            {L"T[1]"}, {L"T[1_0]"}, 1, {L"删除"}},
        Row{"NoMenuOnServerPictureWithoutEditFlag", {{L"T[1]", 0}}, kT, 1, 0, 0,
            [](PictureTable* t, CMyVideo& d) {
              // The scripted choice is there so that a menu, if one opened, would delete the
              // picture. The empty prompt list shows that none did.
              w32::testing::ScriptPromptAnswer({L"PopupMenu", L"", 32769, L""});
              input::RightClick(d.list208, t->IconCentre(0));
            },
            {L"T[1]"}, {L"T[1_0]"}, 0, {}},
        Row{"MenuDeleteNewPicture", {{L"T[1]"}, {L"T[2]"}}, kT, 0, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              w32::testing::ScriptPromptAnswer({L"PopupMenu", L"", 32769, L""});
              // Record 0 was new, so it leaves no deleted record, and T[2] becomes T[1].
              input::RightClick(d.list208, t->IconCentre(0));
            },
            {L"T[1]"}, {L"T[1_0]"}, 0, {L"删除"}},
        Row{"SpecialDeleteMainTakesType", {{L"T[1]", 0}, {L"T[1_1]", 1}, {L"U[1]", 0}}, kTU, 3, 1, 1,
            [](PictureTable* t, CMyVideo& d) {
              w32::testing::ScriptPromptAnswer({L"PopupMenu", L"", 32769, L""});
              // Two prompts in turn: the menu takes the scripted choice, then the warning about
              // the main picture appears. T[1] and T[1_1] go, but only T[1] is in state 0 and gets
              // recorded.
              input::RightClick(d.list208, t->IconCentre(0));
            },
            {L"U[1]"}, {L"U[1_0]"}, 1,
            {L"删除", L"该图片是主材料图片，如果删除则此主图片对应材料下的所有有关图片将被删除！"}},
        Row{"DeleteCheckedSkipsServer", {{L"", 0}, {L""}, {L""}, {L"T[1]"}, {L""}}, kT, 1, 1, 0,
            [](PictureTable* t, CMyVideo& d) {
              // Ticks the server picture and three new ones, leaving record 2 alone. Records 1, 3
              // and 4 go in one call, so positions shift while it works; records 0 and 2 must be
              // the ones that remain.
              CheckItems(t, d, {0, 1, 3, 4});
              d.DeleteCheckedPictures();
            },
            {L"", L""}, {}, 0, {}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- dialog

TEST_F(PictureDialog, TypeListCaptionsAndCounter) {
  dialog.SetTypeList({});
  EXPECT_EQ(dialog.check205.GetWindowText(), L"自动绑定主材料()");
  // Lines are numbered from 1, and the first one ends up chosen, as the caption 1.A shows.
  dialog.SetTypeList({L"A", L"B"});
  EXPECT_EQ(dialog.list203.GetText(1), L"2.B");
  EXPECT_EQ(dialog.check205.GetWindowText(), L"自动绑定主材料(1.A)");
  EXPECT_EQ(dialog.check206.GetWindowText(), L"自动绑定附加材料()");
  // An empty list does not wipe the types already there: both names stay.
  dialog.SetTypeList({});
  EXPECT_EQ(dialog.typeNames.size(), 2u);
  dialog.UpdateCounter();
  EXPECT_EQ(dialog.counter209.GetWindowText(), L"材料总数：0张   未绑定：0张");
  // The entry is set by hand with no picture loaded, and the second list stays empty.
  dialog.mainEntries = {L"A[1_0]"};
  dialog.RebuildSecondTypeList(false);
  EXPECT_EQ(dialog.list204.GetCount(), 0);
}

TEST_F(PictureDialog, AutoBindBoxesExcludeEachOther) {
  input::ClickBox(dialog.check205);
  EXPECT_EQ(dialog.autoBindMain, 1);
  // The second box is refused while the first is on: it springs back to unchecked, its flag stays
  // 0 and a message appears.
  input::ClickBox(dialog.check206);
  EXPECT_EQ(dialog.check206.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(dialog.autoBindSecondary, 0);
  EXPECT_EQ(Prompts(), std::vector<std::wstring>{L"主材料和附加材料不能同时选择！"});
}

TEST_F(PictureDialog, SelectAllLeavesServerPicturesWithoutEditFlag) {
  Load({{L"", 0}, {L"", 0}, {L"", 0}, {L""}, {L""}}, kT, 3);
  theApp.m_globleEditFlag = 0;
  input::ClickBox(dialog.check210);
  // Records 0 to 2 are in state 0 and must stay unticked; 3 and 4 are new and get ticked.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog.list208.GetCheck(i), i >= 3) << i;
  input::ClickBox(dialog.check210);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(dialog.list208.GetCheck(i));
}

TEST_F(PictureDialog, ClicksOnTheList) {
  Load({{L"T[1]"}, {L""}}, kT);
  RECT label;
  dialog.list208.GetItemRect(1, &label, LVIR_LABEL);
  // A click on the caption is not a click on the picture, so no item is taken as clicked.
  input::LeftClick(dialog.list208, POINT{label.left + 5, label.top + 5});
  EXPECT_EQ(Clicks().clickedItem, -1);
  input::LeftClick(dialog.list208, IconCentre(1));
  EXPECT_EQ(Clicks().m_loadPicName, File(1));
  EXPECT_EQ(dialog.repaints, 1);
  // With the flag at 0 a click still records the picture's name but asks for no repaint, so the
  // count stays at 1.
  theApp.bShowpicFlag = 0;
  input::LeftClick(dialog.list208, IconCentre(0));
  EXPECT_EQ(Clicks().m_loadPicName, File(0));
  EXPECT_EQ(dialog.repaints, 1);
  // A double click hands the file to the desktop's opener (here a
  // script that answers as told).
  std::string opener = ck_test::MakeTempDir("opener") + "/opener.sh";
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before it is made executable and run. It exits with OPENER_STATUS, or 0 if that is unset.
  std::ofstream(opener) << "#!/bin/sh\nexit \"${OPENER_STATUS:-0}\"\n";
  chmod(opener.c_str(), 0755);
  setenv("W32_DESKTOP_OPENER", opener.c_str(), 1);
  // Empties the journal so that the single entry expected below can only come from this double
  // click.
  w32::testing::ClearLaunchJournal();
  input::DoubleClick(dialog.list208, IconCentre(0));
  auto journal = w32::testing::LaunchJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].file, File(0));
  EXPECT_EQ(journal[0].argv, (std::vector<std::string>{opener, w32::WideToUtf8(File(0))}));
  EXPECT_TRUE(Prompts().empty());
  // An opener that finds nothing to open the file with: the message says so.
  setenv("OPENER_STATUS", "3", 1);
  // The script's exit status 3 reaches the dialog as 31, the ShellExecute code for a file type
  // with no associated program.
  input::DoubleClick(dialog.list208, IconCentre(0));
  EXPECT_EQ(Prompts(), std::vector<std::wstring>{L"打开失败，error:[31]\n"});
  // Environment variables belong to the process and would otherwise carry over into later tests.
  unsetenv("OPENER_STATUS");
  unsetenv("W32_DESKTOP_OPENER");
}

// ---------------------------------------------------------------- adding

TEST_F(PictureDialog, AutoBindMainFromTheTenthLine) {
  std::vector<std::wstring> types;
  // Ten types give the last line a two-digit prefix, 10.type10. Taking off a fixed two characters
  // would leave a stray dot in the tag.
  for (int i = 1; i <= 10; ++i) types.push_back(L"type" + std::to_wstring(i));
  Load({}, types);
  dialog.list203.SetCurSel(9);
  // SetCurSel sends no selection message, so the captions that auto-binding works from have to be
  // updated by hand.
  dialog.UpdateBindChecks();
  input::ClickBox(dialog.check205);
  WritePicture(File(0), 8, 8, 0);
  // Adding the record and adding its thumbnail are separate steps: the first binds the picture,
  // the second puts its caption in the list.
  dialog.AddPicture(L"a", File(0));
  dialog.AddThumbnail(false);
  ASSERT_EQ(Pictures().pictures.size(), 1u);
  EXPECT_EQ(Pictures().pictures[0].typeTag, L"type10[1]");
  EXPECT_EQ(dialog.mainEntries, std::vector<std::wstring>{L"type10[1_0]"});
  EXPECT_EQ(dialog.list208.GetItemText(0), L"type10[1]");
}

TEST_F(PictureDialog, AutoBindMainCountsExistingMains) {
  Load({{L"T[1]"}, {L"T[2]"}}, {L"S", L"T"});
  dialog.list203.SetCurSel(1);
  dialog.UpdateBindChecks();
  input::ClickBox(dialog.check205);
  // Two mains of T exist, so the new picture gets T[3]. File(0) is also record 0's path, but the
  // names differ, so it is not taken for a duplicate.
  dialog.AddPicture(L"new", File(0));
  EXPECT_EQ(Pictures().pictures.back().typeTag, L"T[3]");
  EXPECT_EQ(dialog.mainEntries.back(), L"T[3_0]");
}

TEST_F(PictureDialog, AutoBindSecondaryWithTwoDigits) {
  std::vector<Seed> seeds = {{L"T[1]"}, {L"T[2]"}};
  // Fills slot 2 with secondaries T[2_1] to T[2_12], so the next number only comes out right if
  // both digits are read.
  for (int w = 1; w <= 12; ++w) seeds.push_back({L"T[2_" + std::to_wstring(w) + L"]"});
  Load(seeds, kT);
  dialog.list204.SetCurSel(1);
  dialog.UpdateBindChecks();
  EXPECT_EQ(dialog.check206.GetWindowText(), L"自动绑定附加材料(2.T[2_12])");
  input::ClickBox(dialog.check206);
  // The caption's 2.T[2_12] gives slot 2 and last number 12, so the new secondary is T[2_13], with
  // subIndex 13 and kind 2.
  dialog.AddPicture(L"new", File(0));
  EXPECT_EQ(Pictures().pictures.back().typeTag, L"T[2_13]");
  EXPECT_EQ(Pictures().pictures.back().subIndex, 13);
  EXPECT_EQ(Pictures().pictures.back().kind, 2);
}

TEST_F(PictureDialog, AutoBindWithoutSelectionLeavesUnbound) {
  Load({}, {});
  // The box is ticked but there is no type to bind to, so the picture is still added, without a
  // tag or an entry.
  input::ClickBox(dialog.check205);
  dialog.AddPicture(L"new", File(0));
  EXPECT_EQ(Pictures().pictures.back().typeTag, L"");
  EXPECT_TRUE(dialog.mainEntries.empty());
}

TEST_F(PictureDialog, DuplicatesDropped) {
  Load({{L""}}, kT);
  // Duplicates are found by name: name0 is dropped though its path is new, and srv below is
  // accepted though its path is record 0's.
  dialog.AddPicture(L"name0", File(5));
  EXPECT_EQ(Pictures().pictures.size(), 1u);
  // -1 reports the dropped duplicate; an added picture returns 0.
  EXPECT_EQ(dialog.AddDownloadedPicture(L"name0", L"", File(5), 0, L"x"), -1);
  EXPECT_EQ(dialog.AddDownloadedPicture(L"srv", L"T[1_2]", File(0), 0, L"x"), 0);
  EXPECT_EQ(Pictures().pictures.back().kind, 2);
  EXPECT_EQ(Pictures().pictures.back().subIndex, 2);
}

TEST_F(PictureDialog, ReplacementModeKeepsSlot) {
  Load({{L"T[1]", 0}, {L"T[2]", 0}, {L"", 0}, {L"T[1_1]", 0}}, kT, 4);
  theApp.bSpecialEditFlag = 1;
  theApp.checkedCount = 1;
  // With exactly one picture ticked in special mode, the capture takes over that record in place:
  // the count stays 4 and tag T[1_1] is kept. The new record gets state 4, and the old one moves
  // to replaced with state 3.
  theApp.checkedId = 3;
  dialog.AddPicture(L"cap", File(9));
  ASSERT_EQ(Pictures().pictures.size(), 4u);
  EXPECT_EQ(Pictures().pictures[3].name, L"cap");
  EXPECT_EQ(Pictures().pictures[3].state, 4);
  EXPECT_EQ(Pictures().pictures[3].typeTag, L"T[1_1]");
  ASSERT_EQ(Pictures().replaced.size(), 1u);
  EXPECT_EQ(Pictures().replaced[0].state, 3);
  EXPECT_EQ(dialog.list208.ItemColor(3), CMyVideo::kBlack);
  theApp.checkedId = 7;  // no record: the capture is added
  dialog.AddPicture(L"cap2", File(8));
  EXPECT_EQ(Pictures().pictures.size(), 5u);
}

TEST_F(PictureDialog, DownloadedColoursAndSnapshot) {
  Load({}, kT);
  theApp.m_globleEditFlag = 0;
  WritePicture(File(0), 8, 8, 0);
  // Added with the edit flag at 0, so its caption is red; the next one is added with the flag at 1
  // and is blue.
  EXPECT_EQ(dialog.AddDownloadedPicture(File(0), L"T[1]", File(0), 0, L"id0"), 0);
  theApp.m_globleEditFlag = 1;
  // No file was written at this path, and the picture is accepted all the same. Without a tag it
  // adds no main entry and counts as unbound.
  EXPECT_EQ(dialog.AddDownloadedPicture(File(1), L"", File(1), 0, L"id1"), 0);
  EXPECT_EQ(dialog.list208.ItemColor(0), CMyVideo::kRed);
  EXPECT_EQ(dialog.list208.ItemColor(1), CMyVideo::kBlue);
  EXPECT_EQ(Pictures().serverSnapshot.size(), 2u);
  EXPECT_EQ(dialog.mainEntries, std::vector<std::wstring>{L"T[1_0]"});
  dialog.UpdateCounter();
  EXPECT_EQ(dialog.counter209.GetWindowText(), L"材料总数：2张   未绑定：1张");
  // Colours are chosen when a line is built, so rebuilding with the flag now at 1 turns the first
  // caption blue.
  dialog.RebuildThumbnails();
  EXPECT_EQ(dialog.list208.ItemColor(0), CMyVideo::kBlue);
}

// What the dialog's windows show: thumbnails with their captions in the
// custom-draw colours, the auto-bind boxes on the white brush and the type
// lines in their data colours.
TEST_F(PictureDialog, CapturedDialogShowsThumbnailsAndColours) {
  Load({{L"T[1]", 0}, {L""}}, kTU, 1);
  // A line's item data holds its text colour; the capture at the end looks for this green.
  dialog.list203.SetItemData(1, RGB(0, 160, 0));
  dialog.ShowWindow(SW_SHOWNA);
  // Painting waits in the message queue, so it has to be pumped before the windows are captured.
  w32::testing::PumpPending();
  w32::Image list;
  ASSERT_TRUE(w32::testing::CaptureWindow(dialog.list208, &list));
  RECT icon, label;
  dialog.list208.GetItemRect(1, &icon, LVIR_ICON);
  // The thumbnail is 100 by 90, so this is its centre. The source is a JPEG of green 128, hence
  // the small tolerance.
  COLORREF middle = list.GetPixel(icon.left + 50, icon.top + 45);  // the picture
  EXPECT_NEAR(GetGValue(middle), 128, 3);
  EXPECT_LT(GetRValue(middle) + GetBValue(middle), 6);
  // Looks for one exact match; right and bottom lie outside a RECT. Smoothed text edges have mixed
  // colours, but the strokes should hold some pixels of the full colour.
  auto has = [&](const w32::Image& picture, const RECT& r, COLORREF color) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (picture.GetPixel(x, y) == color) return true;
    return false;
  };
  dialog.list208.GetItemRect(0, &label, LVIR_LABEL);
  EXPECT_TRUE(has(list, label, RGB(0, 0, 255)));  // the server picture's caption in blue
  dialog.list208.GetItemRect(1, &label, LVIR_LABEL);
  EXPECT_FALSE(has(list, label, RGB(0, 0, 255)));
  RECT box;
  dialog.check205.GetClientRect(&box);
  // A pixel near the top right corner, clear of the caption text, shows the background brush.
  EXPECT_EQ(w32::testing::WindowPixel(dialog.check205, box.right - 2, 1), RGB(255, 255, 255));
  w32::Image types;
  ASSERT_TRUE(w32::testing::CaptureWindow(dialog.list203, &types));
  RECT line;
  dialog.list203.GetItemRect(1, &line);
  EXPECT_TRUE(has(types, line, RGB(0, 160, 0)));
}

// ---------------------------------------------------------------- thumbnails

TEST_F(PictureDialog, LetterboxedThumbnailAndDocumentIcon) {
  // 200 x 100 scaled to fit 100 x 90 becomes 100 x 50, leaving white bands of 20 rows above and
  // below. Row 45 lies in the picture, rows 5 and 85 in the bands.
  WritePicture(File(0, L"png"), 200, 100, RGB(200, 0, 0));
  w32::Image thumb;
  ASSERT_TRUE(RenderThumbnail(File(0, L"png"), 100, 90, &thumb));
  EXPECT_EQ(thumb.GetPixel(50, 45), RGB(200, 0, 0));
  EXPECT_EQ(thumb.GetPixel(50, 5), RGB(255, 255, 255));
  EXPECT_EQ(thumb.GetPixel(50, 85), RGB(255, 255, 255));
  // A JPEG takes the reduced-scale decoder: same bands, same colour.
  WritePicture(File(1), 2000, 1000, RGB(200, 0, 0));
  ASSERT_TRUE(RenderThumbnail(File(1), 100, 90, &thumb));
  COLORREF centre = thumb.GetPixel(50, 45);
  EXPECT_NEAR(GetRValue(centre), 200, 12);
  EXPECT_LT(GetGValue(centre), 20);
  EXPECT_EQ(thumb.GetPixel(50, 5), RGB(255, 255, 255));
  // The file is never created: the icon is drawn from the name alone, and one pixel that is not
  // white is enough.
  std::wstring pdf = dir + L"/doc.pdf";
  ASSERT_TRUE(RenderThumbnail(pdf, 100, 90, &thumb));
  bool grey = false;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 100; ++x) grey = grey || thumb.GetPixel(x, y) != RGB(255, 255, 255);
  EXPECT_TRUE(grey);
}

TEST_F(PictureDialog, RotationsKeepFormat) {
  Load({{L""}, {L""}}, kT);
  WritePicture(File(0, L"png"), 30, 10, RGB(1, 2, 3));
  Pictures().pictures[0].path = File(0, L"png");
  std::wstring text = dir + L"/a.txt";
  // A path that is no picture, ticked along with the PNG, must not stop the PNG from being turned.
  Pictures().pictures[1].path = text;
  dialog.list208.SetCheck(0, TRUE);
  dialog.list208.SetCheck(1, TRUE);
  // The 30 x 10 picture comes back as 10 x 30 under the same name, so this is a quarter turn
  // written over the original.
  EXPECT_EQ(dialog.RotateCheckedPictures(2), 1);
  w32::Image turned;
  ASSERT_TRUE(SUCCEEDED(turned.Load(File(0, L"png").c_str())));
  EXPECT_EQ(turned.GetWidth(), 10);
  EXPECT_EQ(turned.GetHeight(), 30);
  dialog.list208.SetCheck(0, FALSE);
  dialog.list208.SetCheck(1, FALSE);
  // With nothing ticked the call asks for a selection but still returns 1, so the result does not
  // tell whether anything was turned.
  EXPECT_EQ(dialog.RotateCheckedPictures(1), 1);
  EXPECT_EQ(Prompts(), std::vector<std::wstring>{L"请先选择缩略图！"});
  // This call works on the path in lastPicture and needs no tick. Its quarter turn makes the
  // picture 30 wide again.
  theApp.lastPicture = File(0, L"png");
  EXPECT_TRUE(dialog.RotateLastPicture(1));
  ASSERT_TRUE(SUCCEEDED(turned.Load(File(0, L"png").c_str())));
  EXPECT_EQ(turned.GetWidth(), 30);
  EXPECT_EQ(w32::ImageFormatFromPath(File(0, L"png")), w32::ImageFormat::Png);
}

// ---------------------------------------------------------------- reports

TEST_F(PictureDialog, ReportEntries) {
  Load({{L"T[1]", 1}, {L"", 0}, {L"T[2]", 0}}, kT, 2);
  // A copy by value: later changes to the records leave the server's tags here untouched.
  Pictures().serverSnapshot = Pictures().pictures;
  BuildNewEntries();
  // Only the record in state 1 is listed, as path, dash, tag, star and state.
  EXPECT_EQ(Pictures().newEntries, std::vector<std::wstring>{File(0) + L"-T[1]*1"});
  std::vector<std::wstring> kept, deleted, replaced;
  BuildKeptEntries(&kept);
  // Records in state 0 also carry their file id after the |~| mark. An unbound one has nothing
  // between the dash and the mark.
  EXPECT_EQ(kept, (std::vector<std::wstring>{File(1) + L"-|~|f1*0", File(2) + L"-T[2]|~|f2*0"}));
  // Replaced, rebound, then deleted: reported once, with the server's tag.
  PictureRecord copy = Pictures().pictures[2];
  copy.state = 3;
  Pictures().replaced.push_back(copy);
  copy.state = 2;
  copy.typeTag = L"T[9]";
  Pictures().deleted.push_back(copy);
  BuildDeletedEntries(&deleted);
  BuildReplacedEntries(&replaced);
  // The tag is T[2] from the snapshot, not the later T[9], and the state is 2. Having been
  // reported as deleted, the picture drops out of the replaced entries.
  EXPECT_EQ(deleted, std::vector<std::wstring>{File(2) + L"-T[2]|~|f2*2"});
  EXPECT_TRUE(replaced.empty());
}

TEST_F(PictureDialog, Checks) {
  // With no pictures at all the check fails, just as it does below with one unbound picture.
  EXPECT_FALSE(CheckPicturesBound());
  Load({{L"T[1]", 1}, {L"", 4}}, kTU);
  EXPECT_FALSE(CheckPicturesBound());
  // T has a main entry but U has none. Adding U[1_0] completes the set.
  EXPECT_FALSE(CheckAllTypesBound(dialog));
  dialog.mainEntries.push_back(L"U[1_0]");
  EXPECT_TRUE(CheckAllTypesBound(dialog));
  // TU[1_0] must not pass for an entry of T, so type names are compared whole and T counts as
  // missing.
  dialog.mainEntries = {L"TU[1_0]", L"U[1_0]"};
  EXPECT_FALSE(CheckAllTypesBound(dialog));
  EXPECT_FALSE(CheckNewFileTypes());
  theApp.m_fileTypeList = {L"U"};
  EXPECT_FALSE(CheckNewFileTypes());
  // The new picture is bound to T, so a list holding only U fails and this one passes. The unbound
  // replacement does not stand in the way.
  theApp.m_fileTypeList = {L"T"};
  EXPECT_TRUE(CheckNewFileTypes());
  // A big replacement capture: the oversize check sees it, the total not.
  WritePicture(File(1), 600, 600, RGB(10, 200, 30));
  // Points the record at an uncompressed BMP: 600 x 600 pixels at three bytes each make about
  // 1,080,000 bytes, far more than a JPEG of one flat colour.
  Pictures().pictures[1].path = File(1, L"bmp");
  WritePicture(File(1, L"bmp"), 600, 600, RGB(10, 200, 30));
  Pictures().pictures[1].typeTag = L"big";
  std::wstring which;
  // Returns 1 when it finds one and hands back the picture's tag, not its path.
  EXPECT_EQ(FindOversizedPicture(100, 100, &which), 1);
  EXPECT_EQ(which, L"big");
  EXPECT_FALSE(CheckAllPic(100));
  EXPECT_TRUE(NameExists(L"name1"));
  // The whole name must match: name is only the beginning of name0 and name1.
  EXPECT_FALSE(NameExists(L"name"));
}

TEST(PictureTags, ParseFromTheEnd) {
  // The last bracket pair holds the numbers, so the earlier [x] and the underscore stay in the
  // type, and 12_3 splits into main 12 and sub 3.
  ParsedTag a = ParseTag(L"A_B[x][12_3]");
  EXPECT_TRUE(a.valid);
  EXPECT_EQ(a.type, L"A_B[x]");
  EXPECT_EQ(a.main, 12);
  EXPECT_EQ(a.sub, 3);
  EXPECT_TRUE(a.secondary);
  // Each one breaks the form in its own way: no brackets, no number, nothing after the underscore,
  // a letter as number, no closing bracket.
  for (const wchar_t* bad : {L"", L"T", L"T[]", L"T[1_]", L"T[a]", L"T[1"}) EXPECT_FALSE(ParseTag(bad).valid) << bad;
  // The prefix ends at the dot, however many digits come before it.
  EXPECT_EQ(StripLineNumber(L"10.type10"), L"type10");
  EXPECT_EQ(CaptionChoice(L"自动绑定主材料()"), L"");
}

}  // namespace

namespace {

// The clerk's clicks as a presenter hands them over, one right after the
// other with nothing handled in between: the tick on a thumbnail's box is
// taken before the pick of the material line that binds it.
TEST_F(PictureDialog, ClicksThroughAPresenterAreTakenInOrder) {
  Load({{L""}, {L""}, {L""}}, {L"T", L"U"});
  theApp.bShowpicFlag = 1;
  w32::testing::PumpPending();
  // Takes a point from a control's client area by way of the screen to an offset from the dialog's
  // outer corner, frame included, which is how the positions are passed to PresentMouse.
  auto inWindow = [&](HWND control, POINT client) {
    POINT screen = client;
    ClientToScreen(control, &screen);
    RECT outer;
    GetWindowRect(dialog.m_hWnd, &outer);
    return POINT{screen.x - outer.left, screen.y - outer.top};
  };
  POINT box = inWindow(dialog.list208, CheckBox(1));
  int height = static_cast<int>(dialog.list203.SendMessage(LB_GETITEMHEIGHT));
  POINT line = inWindow(dialog.list203, POINT{4, height / 2});
  // Otherwise the first press could pair with an earlier click and be taken as a double click.
  w32::testing::ForgetLastClick();
  // The six messages are handed over without pumping in between. If the pick were handled before
  // the tick, no picture would be ticked yet and nothing would be bound.
  for (POINT p : {box, line}) {
    w32::present::PresentMouse(dialog.m_hWnd, WM_MOUSEMOVE, p.x, p.y);
    w32::present::PresentMouse(dialog.m_hWnd, WM_LBUTTONDOWN, p.x, p.y);
    w32::present::PresentMouse(dialog.m_hWnd, WM_LBUTTONUP, p.x, p.y);
  }
  w32::testing::PumpPending();
  // Only the ticked record 1 is bound, as the first main of T.
  EXPECT_EQ(Tags(), (std::vector<std::wstring>{L"", L"T[1]", L""}));
}

}  // namespace
