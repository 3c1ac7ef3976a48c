// The multi-page list: where entries go, what removal takes, and the codes
// of the actions.
#include "api/multipage/multipage_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/frame/error_codes.h"

namespace {

using mvcam::MultiPageList;
using mvcam::RunMultiPageAction;
using Entries = std::vector<std::wstring>;

// 1000 lies beyond the end of these short lists, so every Add appends and the given order is kept.
MultiPageList ListOf(const Entries& entries) {
  MultiPageList list;
  for (const std::wstring& e : entries) list.Add(e.c_str(), 1000);
  return list;
}

// Each row starts from a fresh list of a and b, so no case depends on the one before it.
TEST(MultiPageListTest, AddPutsThePathWhereTheIndexSays) {
  struct Case {
    int index;
    Entries expected;
  } cases[] = {
      {5, {L"a", L"b", L"new"}},   // beyond the end appends
      {2, {L"a", L"b", L"new"}},   // at the end appends
      {-1, {L"new", L"a", L"b"}},  // negative goes first
      {0, {L"new", L"a", L"b"}},
      {1, {L"a", L"new", L"b"}},   // before the entry at the index
  };
  for (const Case& c : cases) {
    MultiPageList list = ListOf({L"a", L"b"});
    EXPECT_EQ(RunMultiPageAction(list, c.index, L"new", mvcam::kPageAdd), 0);
    EXPECT_EQ(list.Entries(), c.expected) << c.index;
  }
  // In an empty list any index that is not negative is at or beyond the end, so 3 appends.
  MultiPageList empty;
  empty.Add(L"only", 3);
  EXPECT_EQ(empty.Entries(), Entries{L"only"});
}

// The same path is in the list twice, which shows how many entries one call takes and which one.
TEST(MultiPageListTest, RemoveTakesTheFirstExactMatchOnly) {
  MultiPageList list = ListOf({L"C:\\p\\a.jpg", L"C:\\p\\b.jpg", L"C:\\p\\a.jpg"});
  // Other letter case is no match, yet the action still reports 0: finding nothing is not an
  // error.
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\p\\A.JPG", mvcam::kPageRemove), 0);
  EXPECT_EQ(list.Entries().size(), 3u);
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\p\\a.jpg", mvcam::kPageRemove), 0);
  // The remaining a stands after b, so it was the first one that went.
  EXPECT_EQ(list.Entries(), (Entries{L"C:\\p\\b.jpg", L"C:\\p\\a.jpg"}));
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\p\\a", mvcam::kPageRemove), 0);  // no prefix match
  EXPECT_EQ(list.Entries().size(), 2u);
}

// The null check comes before the action is looked at, so a refused clear keeps both entries.
TEST(MultiPageListTest, ClearEmptiesWithAnyPathAndNullChangesNothing) {
  MultiPageList list = ListOf({L"a.jpg", L"b.jpg"});
  EXPECT_EQ(RunMultiPageAction(list, 0, nullptr, mvcam::kPageClear), mvcam::err::kBadArgument);
  EXPECT_EQ(list.Entries().size(), 2u);
  // Neither the index nor the path plays a part in a clear.
  EXPECT_EQ(RunMultiPageAction(list, 7, L"whatever", mvcam::kPageClear), 0);
  EXPECT_TRUE(list.Entries().empty());
}

// The type of the output is judged before a writer runs, so the first three calls create no file.
TEST(MultiPageListTest, ActionCodes) {
  MultiPageList list = ListOf({L"a.jpg"});
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\out\\book.doc", mvcam::kPageWrite), mvcam::err::kMultiPageBadType);
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\out\\book", mvcam::kPageWrite), mvcam::err::kMultiPageBadType);
  EXPECT_EQ(RunMultiPageAction(list, 0, L"C:\\out\\book.jpg", mvcam::kPageWrite), mvcam::err::kMultiPageBadType);
  // The actions are 0 to 3; 4 and -1 are the nearest values outside.
  EXPECT_EQ(RunMultiPageAction(list, 0, L"a.jpg", 4), mvcam::err::kMultiPageBadAction);
  EXPECT_EQ(RunMultiPageAction(list, 0, L"a.jpg", -1), mvcam::err::kMultiPageBadAction);
  EXPECT_EQ(list.Entries(), Entries{L"a.jpg"});
  MultiPageList empty;
  // The writer's own code comes through WriteWholeFile unchanged, not replaced by the code for a
  // file that could not be made.
  EXPECT_EQ(RunMultiPageAction(empty, 0, L"C:\\out\\book.tif", mvcam::kPageWrite), mvcam::err::kMultiPageEmpty);
  EXPECT_EQ(RunMultiPageAction(empty, 0, L"C:\\out\\book.pdf", mvcam::kPageWrite), mvcam::err::kMultiPageEmpty);
}

}  // namespace
