// What a hostile or broken content stream can make the engine do: each
// bound skips content with a trace line; broken syntax ends nothing badly.
#include <gtest/gtest.h>

#include <string>

#include "pdf/engine/pdf_page.h"
#include "pdf_page_fixture.h"

namespace {

using pdf_engine::Limits;
using pdf_engine::ObjectList;
using pdf_test::OnePage;
using pdf_test::PdfPageTest;
using pdf_test::StreamObject;

// Forms 5 .. 5+count-1, each drawing the next; the last fills a square.
OnePage FormChain(int count) {
  OnePage page;
  page.resources = "<< /XObject << /X 5 0 R >> >>";
  for (int i = 0; i < count; ++i) {
    // Form i is object 5 + i, so the one it draws is 6 + i. The last form gets no resources, since
    // it draws no other.
    std::string next = std::to_string(6 + i);
    bool last = i + 1 == count;
    page.extra.push_back(StreamObject(
        "/Subtype /Form /BBox [0 0 10 10]" +
            (last ? std::string()
                  : " /Resources << /XObject << /X " + next + " 0 R >> >>"),
        last ? "0 0 1 1 re f" : "/X Do"));
  }
  page.content = "/X Do";
  return page;
}

// Counts form levels, not objects: a list without forms has depth 0, and a form holding only a
// path has depth 1. FormChain(3) therefore measures 3.
int Depth(const ObjectList& objects) {
  int depth = 0;
  for (const auto& obj : objects)
    if (obj->form) depth = std::max(depth, 1 + Depth(obj->form->objects));
  return depth;
}

TEST_F(PdfPageTest, FormNestingStopsAtTheDepthLimit) {
  Limits limits;
  limits.max_depth = 3;
  EXPECT_EQ(Depth(Open(FormChain(3), limits).objects), 3);
  // Nesting exactly at the limit must leave no trace. This has to be checked before the deeper
  // chain is opened, because the traced lines are cleared per test, not per Open.
  EXPECT_FALSE(TraceHas("nested deeper"));
  EXPECT_EQ(Depth(Open(FormChain(5), limits).objects), 3);
  EXPECT_TRUE(TraceHas("forms nested deeper than 3"));
}

// Object 5 lists itself as /X. The inner Do is skipped, which leaves only the square inside the
// form, and the page goes on to its own square after it.
TEST_F(PdfPageTest, AFormThatDrawsItselfIsSkipped) {
  OnePage page;
  page.resources = "<< /XObject << /X 5 0 R >> >>";
  page.extra = {StreamObject(
      "/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 5 0 R "
      ">> >>",
      "0 0 1 1 re f /X Do")};
  page.content = "/X Do 0 0 2 2 re f";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_TRUE(objects[0]->form);
  EXPECT_EQ(objects[0]->form->objects.size(), 1u);
  EXPECT_TRUE(TraceHas("draws itself"));
}

TEST_F(PdfPageTest, OperandStackIsBounded) {
  Limits limits;
  limits.max_operands = 8;
  OnePage page;
  page.content = "1 2 3 4 5 6 7 8 9 10 11 12 0 0 5 5 re f";
  const ObjectList& objects = Open(page, limits).objects;
  // the flood is dropped; what follows it still works
  ASSERT_EQ(objects.size(), 1u);
  // The right edge is x + width = 0 + 5, so re was given the four numbers next to it and none left
  // over from the flood.
  EXPECT_DOUBLE_EQ(objects[0]->box.right, 5);
  EXPECT_TRUE(TraceHas("more than 8 operands"));
}

// Each square takes 12 bytes and a space, so three of them end at byte 38. The cut at 40 leaves
// only a space and a lone 0 of the fourth, which paints nothing.
TEST_F(PdfPageTest, ContentLongerThanTheLimitIsCut) {
  Limits limits;
  limits.max_stream_bytes = 40;
  OnePage page;
  page.content = "0 0 1 1 re f 0 0 2 2 re f 0 0 3 3 re f 0 0 4 4 re f";
  const ObjectList& objects = Open(page, limits).objects;
  EXPECT_EQ(objects.size(), 3u);
  EXPECT_TRUE(TraceHas("content longer than 40 bytes"));
}

// The page's own list would hold four objects, just within the limit. Only one remains because
// objects inside forms count towards the same total.
TEST_F(PdfPageTest, ObjectCountIsBoundedAcrossForms) {
  Limits limits;
  limits.max_objects = 4;
  OnePage page = FormChain(2);
  page.content = "/X Do /X Do /X Do 0 0 1 1 re f";
  const ObjectList& objects = Open(page, limits).objects;
  // each /X Do makes three objects: two forms and a path
  EXPECT_EQ(objects.size(), 1u);
  EXPECT_TRUE(TraceHas("more than 4 objects"));
}

// The first q keeps red and the second green. Blue is set after the two q that are not kept, so
// the first two Q change nothing and the square is blue; the next Q brings back green and the last
// one red. Without spending those Q, the first square would already be red.
TEST_F(PdfPageTest, SavedStatesAreBoundedAndStayPaired) {
  Limits limits;
  limits.max_saved_states = 2;
  OnePage page;
  // the third and fourth q are not kept; their Q are spent on them
  page.content =
      "1 0 0 rg q 0 1 0 rg q q q 0 0 1 rg Q Q 0 0 1 1 re f Q 0 0 1 1 re f "
      "Q 0 0 1 1 re f";
  const ObjectList& objects = Open(page, limits).objects;
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->fill.rgb, 0x0000FF);
  EXPECT_EQ(objects[1]->fill.rgb, 0x00FF00);
  EXPECT_EQ(objects[2]->fill.rgb, 0xFF0000);
  EXPECT_TRUE(TraceHas("saved deeper than 2"));
}

// Each W n narrows the clip without painting. Past the third the entries are dropped, but the
// square is still painted under the clip so far.
TEST_F(PdfPageTest, ClipEntriesAreBounded) {
  Limits limits;
  limits.max_clip_entries = 3;
  OnePage page;
  for (int i = 0; i < 5; ++i) page.content += "0 0 9 9 re W n ";
  page.content += "0 0 1 1 re f";
  const ObjectList& objects = Open(page, limits).objects;
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(objects[0]->clip);
  EXPECT_EQ(objects[0]->clip->paths.size(), 3u);
  EXPECT_TRUE(TraceHas("clip of more than 3 entries"));
}

// The page content has 47 bytes and the form 41, so eight draws would read 375 bytes against a
// limit of 200. The checks ask only that some forms are kept and some are not, without fixing
// where the cut falls.
TEST_F(PdfPageTest, ContentReadForAPageIsBoundedInAll) {
  Limits limits;
  limits.max_page_bytes = 200;
  OnePage page = FormChain(1);
  // the form's content is read again at every Do
  page.content = "/X Do /X Do /X Do /X Do /X Do /X Do /X Do /X Do";
  page.extra[0] = StreamObject("/Subtype /Form /BBox [0 0 10 10]",
                               "0 0 1 1 re f % padding to make it longer\n");
  const ObjectList& objects = Open(page, limits).objects;
  EXPECT_LT(objects.size(), 8u);
  EXPECT_GT(objects.size(), 2u);
  EXPECT_TRUE(TraceHas("beyond 200 bytes in all"));
}

TEST_F(PdfPageTest, BrokenSyntaxIsSurvived) {
  // Operators without operands, inline images cut short, unpaired q and Q, unknown names, a number
  // out of range and a matrix that cannot be inverted.
  const char* const contents[] = {
      "] ) >> Q Q ET EMC EMC 1 2 m l c v y re cm Tf Tj TJ Do sh gs cs scn",
      "BI /W 1 /H 1",
      "BI /W 1 /H 1 ID",
      "BI ID EI",
      "q q q q 0 0 m 1 1 l W n Q Q Q Q Q Q",
      "/Pattern cs /Missing scn 0 0 1 1 re f",
      "/Nope cs /Nope gs /Nope Do /Nope sh",
      "BT /F1 10 Tf [(A) (B) /x 3 [1]] TJ ET",
      "<< /A [1 2 (x) <41>] >> BDC 0 0 1 1 re f EMC",
      "1e999999 0 m 1 1 l S",
      "0 0 0 0 0 0 cm 0 0 1 1 re f",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    const ObjectList& objects = Objects(content);
    // How many objects survive is left open; getting here without a crash, with a valid kind on
    // each object, is the point.
    for (const auto& obj : objects) EXPECT_GE(obj->kind, 1);
  }
}

// The pieces break in the middle of the work: the rectangle built in object 4 is filled in object
// 5, and the red set in object 5 colours the square in object 6. Parsing each stream with a state
// of its own would lose both.
TEST_F(PdfPageTest, ContentArraysRunAsOneStream) {
  OnePage page;
  page.content = "0 0 1 1 re";
  page.extra = {StreamObject("", " f q 1 0 0 rg"),
                StreamObject("/Filter /ASCIIHexDecode",
                             "302030203520352072652066>")};  // 0 0 5 5 re f
  page.contents = "[4 0 R 5 0 R 6 0 R]";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]->fill.rgb, 0);
  EXPECT_EQ(objects[1]->fill.rgb, 0xFF0000);
  EXPECT_DOUBLE_EQ(objects[1]->box.right, 5);
}

}  // namespace
