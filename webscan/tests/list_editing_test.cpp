// The page's list-editing methods, called by name through the control's
// dispatch interface: type lists, binding checks, edit flags, rotations and
// deletion.
#include "ctrl.h"
#include "dated_log.h"
#include "fresh_state.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"
#include "script_array_fake.h"

#include <ck_test/com.h>
#include <ck_test/solid_picture.h>
#include <ck_test/test_env.h>
#include <w32/testing/ui.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using ck_test::LongArg;

// Describes one picture for Load to create. The default state 1 is a picture new in this session,
// so a seed that gives just a tag is among those VM_CheckFileType looks at, while states 0 and 2
// mark the server pictures it passes over.
struct Seed {
  std::wstring tag;
  int state = 1;
};

// Pairs a new control with an emptied picture list for each test. The list lives in process-wide
// state and not in the control, so a new control alone would still see the pictures of the test
// before it.
class ListEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPictureState();
    dir = w32::Utf8ToWide(ck_test::MakeTempDir("list"));
    ctrl = w32::MakeComObject<CVelmoraScannerCtrl>();
  }
  // Runs before the fixture's members are destroyed, so the records are gone while ctrl is still
  // alive.
  void TearDown() override { Pictures() = PictureLists{}; }

  // Calls `name`; the result as a VARIANT (VT_EMPTY for none).
  VARIANT Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
    // The result starts as VT_EMPTY, so a method without a return value can be told from one that
    // returns 0.
    VARIANT result;
    VariantInit(&result);
    // A failed call is recorded but does not stop the helper, which hands back the VARIANT as it
    // stands. CallBool and CallLong then report the wrong type as a second failure under the same
    // method name.
    EXPECT_EQ(ck_test::CallByName(ctrl.Get(), name, std::move(args), &result), S_OK) << name;
    return result;
  }
  bool CallBool(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT r = Call(name, std::move(args));
    EXPECT_EQ(r.vt, VT_BOOL) << name;
    // VARIANT_TRUE is -1, so the value is compared with VARIANT_FALSE and not with true or 1.
    return r.boolVal != VARIANT_FALSE;
  }
  LONG CallLong(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT r = Call(name, std::move(args));
    EXPECT_EQ(r.vt, VT_I4) << name;
    return r.lVal;
  }
  // Records with picture files and thumbnails.
  void Load(const std::vector<Seed>& seeds) {
    // Records go straight into the shared list and the thumbnails are rebuilt once at the end, so
    // list208 has an item for each record. A failed ASSERT leaves just this function: the test
    // goes on with a short list and no rebuild.
    for (size_t i = 0; i < seeds.size(); ++i) {
      PictureRecord r;
      r.path = dir + L"/p" + std::to_wstring(i) + L".jpg";
      // The file is 20 wide and 10 high so that a quarter turn shows in the width alone.
      ASSERT_TRUE(SUCCEEDED(ck_test::SolidPicture(20, 10, RGB(0, 128, 0)).Save(r.path.c_str())));
      r.name = L"name" + std::to_wstring(i);
      r.typeTag = seeds[i].tag;
      r.state = seeds[i].state;
      // Ids restart at 0 on each call and have to equal the index in the list, so a test that
      // loads more than once empties the list first.
      r.id = static_cast<int>(i);
      Pictures().pictures.push_back(r);
    }
    ctrl->Video().RebuildThumbnails();
  }
  // Fills the array from index 0 without gaps. Callers keep the returned pointer in a variable
  // across the call, because DispatchArg is given the raw pointer.
  w32::ComPtr<ScriptArray> Texts(const std::vector<std::wstring>& texts) {
    auto array = w32::MakeComObject<ScriptArray>();
    for (size_t i = 0; i < texts.size(); ++i) array->Put(static_cast<int>(i), texts[i].c_str());
    return array;
  }
  std::vector<std::wstring> Prompts() { return PromptTexts(); }
  // Loads the picture from disk again, so it proves that a rotation was saved and not just shown:
  // 20 means upright, 10 means on its side.
  int Width(int i) {
    w32::Image picture;
    picture.Load(Pictures().pictures[static_cast<size_t>(i)].path.c_str());
    return picture.GetWidth();
  }

  std::wstring dir;
  w32::ComPtr<CVelmoraScannerCtrl> ctrl;
};

// An empty list is answered with false, not taken as trivially bound. The unbound picture stands
// last in one case and first in the other, so a check of one end of the list would not pass both.
TEST_F(ListEditing, CheckPicAndTypeAsksThatEveryPictureIsBound) {
  struct Case {
    std::vector<Seed> seeds;
    bool bound;
  } cases[] = {
      {{}, false},
      {{{L"身份证[1]"}, {L"户口本[1_1]", 2}}, true},
      {{{L"身份证[1]"}, {L""}}, false},
      {{{L""}, {L"身份证[1]"}}, false},
  };
  for (const Case& c : cases) {
    // The cases share one control; without this reset the pictures of earlier cases would pile up
    // and their ids would repeat.
    Pictures() = PictureLists{};
    Load(c.seeds);
    EXPECT_EQ(CallBool(L"VM_CheckPicAndType"), c.bound) << c.seeds.size();
  }
}

TEST_F(ListEditing, CheckFileTypeLooksAtNewPicturesOnly) {
  struct Case {
    const char* what;
    std::vector<Seed> seeds;
    std::vector<std::wstring> types;
    // Passed beside the array and independent of its real length, so that the two can disagree.
    LONG count;
    bool allowed;
  } cases[] = {
      {"every new tag contains the type", {{L"身份证[1]"}, {L"身份证[1_1]"}}, {L"身份证"}, 1, true},
      {"one new picture unbound", {{L"身份证[1]"}, {L""}}, {L"身份证"}, 1, false},
      {"a new picture of another type", {{L"身份证[1]"}, {L"户口本[1]"}}, {L"身份证"}, 1, false},
      {"either of two types", {{L"身份证[1]"}, {L"户口本[1]"}}, {L"身份证", L"户口本"}, 2, true},
      {"count 0 reads no type", {{L"身份证[1]"}}, {L"身份证"}, 0, false},
      {"no pictures", {}, {L"身份证"}, 1, false},
      {"server pictures are not looked at", {{L"身份证[1]"}, {L"户口本[1]", 0}, {L"", 2}}, {L"身份证"}, 1,
       true},
      {"part of a name is enough", {{L"身份证正面[1]"}}, {L"身份证"}, 1, true},
      {"a count past the array reads what is there", {{L"身份证[1]"}}, {L"身份证"}, 3, true},
  };
  for (const Case& c : cases) {
    Pictures() = PictureLists{};
    Load(c.seeds);
    auto array = Texts(c.types);
    EXPECT_EQ(CallBool(L"VM_CheckFileType", {ck_test::DispatchArg(array.Get()), LongArg(c.count)}), c.allowed) << c.what;
    // The stored list has the smaller of the array length and the count: one type with count 3
    // stores 1, one type with count 0 stores 0. The clamp to 0 comes before the cast, since a
    // negative LONG would turn into a huge size_t. The case after the two-type one expects 0
    // entries, which shows that a call replaces the list and does not add to it.
    EXPECT_EQ(theApp.m_fileTypeList.size(),
              std::min(c.types.size(), static_cast<size_t>(std::max<LONG>(c.count, 0))))
        << c.what;
  }
}

// The argument and the stored flag are opposites: 0 stores 1 and disables check210, 1 stores 0 and
// enables it. The return value is 0 even for a refused argument, so the prompt is the one sign of
// refusal.
TEST_F(ListEditing, SpecialEditFlagSwitchesSelectAllOrWarns) {
  CMyVideo& dialog = ctrl->Video();
  EXPECT_EQ(CallLong(L"VM_SetSpecialEditFlag", {LongArg(0)}), 0);
  EXPECT_EQ(theApp.bSpecialEditFlag, 1);
  EXPECT_FALSE(::IsWindowEnabled(dialog.check210.m_hWnd));
  // A bad value is tried once while the flag is 1 and, further down, once while it is 0, so both
  // show that the old setting is kept and not reset to a default.
  EXPECT_EQ(CallLong(L"VM_SetSpecialEditFlag", {LongArg(2)}), 0);
  EXPECT_EQ(theApp.bSpecialEditFlag, 1);
  EXPECT_FALSE(::IsWindowEnabled(dialog.check210.m_hWnd));
  ASSERT_EQ(Prompts(), std::vector<std::wstring>{L"启用失败，请检查参数类型！"});
  EXPECT_EQ(CallLong(L"VM_SetSpecialEditFlag", {LongArg(1)}), 0);
  EXPECT_EQ(theApp.bSpecialEditFlag, 0);
  EXPECT_TRUE(::IsWindowEnabled(dialog.check210.m_hWnd));
  EXPECT_EQ(CallLong(L"VM_SetSpecialEditFlag", {LongArg(-1)}), 0);
  EXPECT_EQ(theApp.bSpecialEditFlag, 0);
  EXPECT_TRUE(::IsWindowEnabled(dialog.check210.m_hWnd));
  // The prompt texts add up over the test: one from 2 and one from -1, none from the accepted
  // values.
  EXPECT_EQ(Prompts().size(), 2u);
}

TEST_F(ListEditing, EditFlagAndFormatPic) {
  // Unlike the special edit flag, this one is stored as given, without a range check or a prompt:
  // 7 goes in as 7.
  for (LONG v : {0L, 1L, 7L}) {
    EXPECT_EQ(CallLong(L"VM_SetEditFlag", {LongArg(v)}), 0);
    EXPECT_EQ(theApp.m_globleEditFlag, v);
  }
  Load({{L"身份证[1]"}});
  // The loop above leaves 7 behind, so the flag is set to a known value before VM_FormatPic is
  // shown to leave it, the picture and its tag alone.
  theApp.m_globleEditFlag = 1;
  EXPECT_EQ(CallLong(L"VM_FormatPic"), 0);
  EXPECT_EQ(Pictures().pictures.size(), 1u);
  EXPECT_EQ(Pictures().pictures[0].typeTag, L"身份证[1]");
  EXPECT_EQ(theApp.m_globleEditFlag, 1);
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(ListEditing, SetTypeListFillsTheMainListAndCheckTypeAndPicAsksForEveryType) {
  auto array = Texts({L"身份证", L"户口本"});
  VARIANT r = Call(L"VM_SetTypeList", {ck_test::DispatchArg(array.Get()), LongArg(2)});
  // The method returns nothing, so it goes through Call; CallLong would fail on the type.
  EXPECT_EQ(r.vt, VT_EMPTY);
  CMyVideo& dialog = ctrl->Video();
  ASSERT_EQ(dialog.list203.GetCount(), 2);
  // list203 shows a type behind its number, counted from 1, while mainEntries below hold a type
  // followed by a bracketed index. VM_CheckTypeAndPic has to match the two forms.
  EXPECT_EQ(dialog.list203.GetText(0), L"1.身份证");
  EXPECT_EQ(dialog.list203.GetText(1), L"2.户口本");
  EXPECT_FALSE(CallBool(L"VM_CheckTypeAndPic"));
  // The entries are set by hand with no picture loaded. With one of two types covered the answer
  // is still false; the next set covers both, in the other order and with an index of 2, so
  // neither order nor index matters.
  dialog.mainEntries = {L"身份证[1]"};
  EXPECT_FALSE(CallBool(L"VM_CheckTypeAndPic"));
  dialog.mainEntries = {L"户口本[1]", L"身份证[2]"};
  EXPECT_TRUE(CallBool(L"VM_CheckTypeAndPic"));
}

TEST_F(ListEditing, RotationsTurnTheCheckedAndTheLastPicture) {
  Load({{L""}, {L""}});
  CMyVideo& dialog = ctrl->Video();
  dialog.list208.SetCheck(1, TRUE);
  EXPECT_EQ(CallLong(L"VM_SetPicRotate", {LongArg(1)}), 0);
  EXPECT_EQ(Width(0), 20);
  EXPECT_EQ(Width(1), 10);
  // Type 2 turns the picture by another quarter, so the width goes from 10 back to 20. The width
  // can't tell which way either turn went.
  EXPECT_EQ(CallLong(L"VM_SetPicRotate", {LongArg(2)}), 0);
  EXPECT_EQ(Width(1), 20);
  // VM_RotateLastPic finds its picture by this path and not by the check box: picture 1 is still
  // checked while picture 0 turns.
  theApp.lastPicture = Pictures().pictures[0].path;
  EXPECT_EQ(CallLong(L"VM_RotateLastPic", {LongArg(1)}), 0);
  EXPECT_EQ(Width(0), 10);
  // Nothing checked: the user is told to choose a thumbnail first.
  dialog.list208.SetCheck(1, FALSE);
  EXPECT_EQ(CallLong(L"VM_SetPicRotate", {LongArg(1)}), 0);
  EXPECT_EQ(Prompts(), std::vector<std::wstring>{L"请先选择缩略图！"});
}

TEST_F(ListEditing, DeleteSelectItemRemovesTheCheckedPictures) {
  Load({{L""}, {L""}, {L""}});
  CMyVideo& dialog = ctrl->Video();
  // The first and last items are checked and the middle one is kept, so the deletion has to cope
  // with moving indexes: once item 0 is gone, the old item 2 sits at 1.
  dialog.list208.SetCheck(0, TRUE);
  dialog.list208.SetCheck(2, TRUE);
  // Answers are queued ahead, because the test is inside the call when a prompt comes up.
  w32::testing::ScriptPromptAnswer({L"MessageBox", L"", IDOK, L""});
  w32::testing::ScriptPromptAnswer({L"MessageBox", L"", IDOK, L""});
  EXPECT_EQ(CallLong(L"VM_DeleteSelectItem"), 0);
  ASSERT_EQ(Pictures().pictures.size(), 1u);
  EXPECT_EQ(Pictures().pictures[0].name, L"name1");
  EXPECT_EQ(dialog.list208.GetItemCount(), 1);
}

TEST_F(ListEditing, EachMethodWritesItsLogLines) {
  // The log is shared by the process, so the search is limited to what is written from here on.
  size_t mark = dated_log::LogText().size();
  auto array = Texts({L"身份证"});
  Call(L"VM_SetTypeList", {ck_test::DispatchArg(array.Get()), LongArg(1)});
  CallBool(L"VM_CheckPicAndType");
  CallBool(L"VM_CheckTypeAndPic");
  CallBool(L"VM_CheckFileType", {ck_test::DispatchArg(array.Get()), LongArg(0)});
  CallLong(L"VM_SetEditFlag", {LongArg(3)});
  CallLong(L"VM_SetPicRotate", {LongArg(2)});
  CallLong(L"VM_FormatPic");
  CallLong(L"VM_DeleteSelectItem");
  std::string log = dated_log::LogSince(mark);
  size_t at = 0;
  for (const char* line :
       {"enter VM_SetTypeList", "leave VM_SetTypeList", "enter VM_CheckPicAndType",
        "VM_CheckPicAndType is false", "enter VM_CheckTypeAndPic", "VM_CheckTypeAndPic is false",
        "enter VM_CheckFileType", "cnt is 0", "theApp.m_globleEditFlag is 3",
        "enter VM_SetPicRotate, type is 2", "enter VM_FormatPic", "enter VM_DeleteSelectItem",
        "leave VM_DeleteSelectItem"}) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line;
    // Searching on from the last match makes the order of the lines count. A missing line leaves
    // the position where it was, so one gap does not make the lines after it fail too.
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace velmora
