// Document-level facets of the engine: viewer preferences, the open action,
// the URI base, destinations and the outline walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ck_test/test_env.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf_writer.h"

namespace {

using pdf_engine::Destination;
using pdf_engine::Document;
using pdf_test::DocSpec;
using pdf_test::ExtraObject;
using pdf_test::PageObject;
using pdf_test::Ref;

// Fixture for tests that describe a catalog through a DocSpec and read it back through the engine.
// Pages are opened from memory, so no temporary files are needed except in the reopen test, which
// writes its own.
class PdfCatalog : public ::testing::Test {
 protected:
  // Runs once before the first test here, since documents are loaded after the library is set up.
  // Null means that no trace callback is installed.
  static void SetUpTestSuite() { pdf_engine::InitLibrary(nullptr); }

  // Serialises the plan and loads the result. A failed load is recorded without stopping the test
  // and null comes back, which is why callers follow with ASSERT_TRUE before they use the pointer.
  std::unique_ptr<Document> Open(const DocSpec& plan) {
    bytes_ = pdf_test::WriteDocument(plan);
    int error = -1;
    auto doc = pdf_engine::LoadMemDocument(bytes_.data(), bytes_.size(), nullptr, &error);
    EXPECT_TRUE(doc) << error;
    return doc;
  }

  // Holds the bytes of the latest Open. A second Open overwrites them while an earlier document
  // may still be alive, so a loaded document must not depend on this buffer.
  std::string bytes_;
};

// Base plan for most tests here. The third page alone is given its own box, 300 by 400, and
// catalog_extra stays empty for the caller to fill.
DocSpec ThreePages() {
  DocSpec plan;
  plan.pages = {{}, {}, {"[0 0 300 400]", "", 0}};
  return plan;
}

TEST_F(PdfCatalog, ViewerPreferencesAndUriBase) {
  DocSpec plan = ThreePages();
  plan.catalog_extra =
      "/ViewerPreferences << /HideToolbar true /HideMenubar false /DisplayDocTitle true /Direction /R2L >> "
      "/URI << /Base (http://example.test/base/) >>";
  auto doc = Open(plan);
  ASSERT_TRUE(doc);
  // One variable serves all the lookups. HideToolbar leaves it true, so the later EXPECT_FALSE
  // passes only if HideMenubar's false was really written. The return value says whether a boolean
  // was found, not what it was.
  bool value = false;
  EXPECT_TRUE(doc->ViewerPreference("HideToolbar", &value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(doc->ViewerPreference("HideMenubar", &value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(doc->ViewerPreference("DisplayDocTitle", &value));
  EXPECT_TRUE(value);
  EXPECT_FALSE(doc->ViewerPreference("HideWindowUI", &value));  // absent
  EXPECT_FALSE(doc->ViewerPreference("Direction", &value));     // not a boolean
  EXPECT_EQ(doc->UriBase(), "http://example.test/base/");

  // With no extra catalog entries every question still has a defined answer: false for a
  // preference, an empty base, kOpenNone, and no destination.
  auto bare = Open(ThreePages());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->ViewerPreference("HideToolbar", &value));
  EXPECT_EQ(bare->UriBase(), "");
  EXPECT_EQ(bare->OpenAction(), pdf_engine::kOpenNone);
  Destination dest;
  EXPECT_FALSE(bare->GetOpenActionDest(&dest));
}

// One destination array with what the engine should make of it. The page index is -1 where the
// target resolves to no page.
struct DestCase {
  std::string array;  // with PAGE for the third page's reference
  int page_index;
  int zoom_mode;
  // Mirrors the array slot by slot: the page, the mode name, then the operands. References, names
  // and nulls count as 0, so "[PAGE /XYZ 10 20.5 2]" gives 0, 0, 10, 20.5, 2 and "[1 /Fit]" gives
  // 1, 0.
  std::vector<double> numbers;
};

TEST_F(PdfCatalog, DestinationsGivePageModeAndNumbers) {
  const std::string page = Ref(PageObject(2));
  // The modes run from 1 for XYZ to 8 for FitBV in the order of the rows. An unknown name such as
  // /Odd gives mode 0 but keeps its page and its operand.
  const std::vector<DestCase> cases = {
      {"[PAGE /XYZ 10 20.5 2]", 2, 1, {0, 0, 10, 20.5, 2}},
      {"[PAGE /XYZ null null null]", 2, 1, {0, 0, 0, 0, 0}},
      {"[PAGE /Fit]", 2, 2, {0, 0}},
      {"[PAGE /FitH 700]", 2, 3, {0, 0, 700}},
      {"[PAGE /FitV 15]", 2, 4, {0, 0, 15}},
      {"[PAGE /FitR 1 2 3 4]", 2, 5, {0, 0, 1, 2, 3, 4}},
      {"[PAGE /FitB]", 2, 6, {0, 0}},
      {"[PAGE /FitBH 5]", 2, 7, {0, 0, 5}},
      {"[PAGE /FitBV 6]", 2, 8, {0, 0, 6}},
      {"[PAGE /Odd 1]", 2, 0, {0, 0, 1}},
      {"[1 /Fit]", 1, 2, {1, 0}},       // a page number, as remote links give
      {"[99 /Fit]", -1, 2, {99, 0}},    // out of range
      {"[4 0 R /Fit]", -1, 2, {0, 0}},  // a content stream, no page
  };
  for (const DestCase& c : cases) {
    std::string array = c.array;
    const size_t at = array.find("PAGE");
    // Four characters, the length of PAGE, give way to the real reference. The last three rows
    // hold no such word and go in as written.
    if (at != std::string::npos) array.replace(at, 4, page);
    DocSpec plan = ThreePages();
    plan.catalog_extra = "/OpenAction " + array;
    auto doc = Open(plan);
    ASSERT_TRUE(doc) << c.array;
    // A bare array is reported as a destination even when its page cannot be resolved.
    // GetOpenActionDest then still returns true, so a caller has to look at page_index for -1
    // before using it as an index.
    EXPECT_EQ(doc->OpenAction(), pdf_engine::kOpenDestination) << c.array;
    Destination dest;
    ASSERT_TRUE(doc->GetOpenActionDest(&dest)) << c.array;
    EXPECT_EQ(dest.page_index, c.page_index) << c.array;
    EXPECT_EQ(dest.zoom_mode, c.zoom_mode) << c.array;
    EXPECT_EQ(dest.numbers, c.numbers) << c.array;
  }
}

TEST_F(PdfCatalog, OpenActionDictionaryGivesItsGotoDestination) {
  DocSpec plan = ThreePages();
  // The same destination wrapped in an action changes what OpenAction reports, but the array under
  // /D is read just as a bare one would be.
  plan.catalog_extra = "/OpenAction << /S /GoTo /D [" + Ref(PageObject(1)) + " /Fit] >>";
  auto doc = Open(plan);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->OpenAction(), pdf_engine::kOpenAction);
  Destination dest;
  ASSERT_TRUE(doc->GetOpenActionDest(&dest));
  EXPECT_EQ(dest.page_index, 1);

  // OpenAction tells the form of the entry, not whether it can be followed: a URI action is also
  // kOpenAction, yet yields no destination.
  plan.catalog_extra = "/OpenAction << /S /URI /URI (http://example.test) >>";
  doc = Open(plan);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->OpenAction(), pdf_engine::kOpenAction);
  EXPECT_FALSE(doc->GetOpenActionDest(&dest));
}

// Outline items as objects after the pages: item k is ExtraObject(3, 1 + k),
// the root ExtraObject(3, 0).
std::string Item(const std::string& body) { return "<< " + body + " >>"; }

TEST_F(PdfCatalog, OutlineWalkGivesLevelsTitlesDestinationsAndCounts) {
  DocSpec plan = ThreePages();
  auto obj = [](int k) { return Ref(ExtraObject(3, k)); };
  const std::string p0 = Ref(PageObject(0)), p2 = Ref(PageObject(2));
  // Names can be looked up in two places, and this catalog has both: a plain /Dests dictionary
  // holding /named, and a name tree rooted at object 6 that holds the string (tree).
  plan.catalog_extra = "/Outlines " + obj(0) + " /Dests << /named [" + p2 + " /FitH 300] >>" +
                       " /Names << /Dests " + obj(6) + " >>";
  // The position in this list is the k of obj(k): 0 is the outline root, 1 to 5 are the items, 6
  // is the name tree's root and 7 its leaf. Inserting an entry shifts every later reference.
  plan.extra_objects = {
      Item("/Type /Outlines /First " + obj(1) + " /Last " + obj(4) + " /Count 4"),
      Item("/Title (Chapter 1) /Parent " + obj(0) + " /Next " + obj(4) + " /First " + obj(2) +
           " /Count 2 /Dest [" + p0 + " /XYZ 72 700 0]"),
      Item("/Title (Section 1.1) /Parent " + obj(1) + " /Next " + obj(3) + " /Dest /named"),
      Item("/Title <FEFF00C400DF> /Parent " + obj(1) + " /A << /S /GoTo /D (tree) >>"),
      Item("/Title (Chapter 2) /Parent " + obj(0) + " /First " + obj(5) + " /Count -1"),
      Item("/Title (Deep) /Parent " + obj(4) + " /A << /S /URI /URI (x) >>"),
      Item("/Kids [" + obj(7) + "]"),
      Item("/Limits [(a) (z)] /Names [(other) [" + p0 + " /Fit] (tree) << /D [" + p2 + " /FitV 9] >>]"),
  };
  auto doc = Open(plan);
  ASSERT_TRUE(doc);
  const auto items = doc->Outlines();
  // The walk is depth first, a parent before its children and those before its next sibling, so
  // the order is 1, 2, 3, 4, 5. The root itself gives no item.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].title, L"Chapter 1");
  EXPECT_EQ(items[0].level, 0);
  EXPECT_EQ(items[0].count, 2);
  ASSERT_TRUE(items[0].has_dest);
  EXPECT_EQ(items[0].dest.page_index, 0);
  EXPECT_EQ(items[0].dest.zoom_mode, 1);
  EXPECT_EQ(items[0].dest.numbers, (std::vector<double>{0, 0, 72, 700, 0}));

  EXPECT_EQ(items[1].title, L"Section 1.1");
  EXPECT_EQ(items[1].level, 1);
  // Found through the /Dests dictionary: /named leads to the third page with FitH, mode 3.
  ASSERT_TRUE(items[1].has_dest);
  EXPECT_EQ(items[1].dest.page_index, 2);
  EXPECT_EQ(items[1].dest.zoom_mode, 3);

  // The leading FEFF marks UTF-16BE and is dropped; 00C4 and 00DF remain as the two characters.
  EXPECT_EQ(items[2].title, L"\u00C4\u00DF");
  EXPECT_EQ(items[2].level, 1);
  ASSERT_TRUE(items[2].has_dest);  // the action's named destination
  // The leaf wraps this destination in a dictionary with /D. Its neighbour (other) points to page
  // 0 with Fit, so page 2 with mode 4 shows that the right key was matched.
  EXPECT_EQ(items[2].dest.page_index, 2);
  EXPECT_EQ(items[2].dest.zoom_mode, 4);

  EXPECT_EQ(items[3].title, L"Chapter 2");
  EXPECT_EQ(items[3].level, 0);
  // A negative count is passed on with its sign. It does not hide the children: Deep is still
  // listed, one level down.
  EXPECT_EQ(items[3].count, -1);
  EXPECT_FALSE(items[3].has_dest);
  EXPECT_EQ(items[4].title, L"Deep");
  EXPECT_EQ(items[4].level, 1);
  EXPECT_FALSE(items[4].has_dest);  // a URI action leads nowhere in the file
}

TEST_F(PdfCatalog, NamedDestinationsFromEveryLeafOfTheTree) {
  // Outline items naming destinations held in two leaves of the name tree,
  // one name in both (the first leaf's wins), a kid that leads back to the
  // root, and a destination on an object that is no page.
  DocSpec plan = ThreePages();
  auto obj = [](int k) { return Ref(ExtraObject(3, k)); };
  const std::string p0 = Ref(PageObject(0)), p1 = Ref(PageObject(1)), p2 = Ref(PageObject(2));
  plan.catalog_extra = "/Outlines " + obj(0) + " /Names << /Dests " + obj(6) + " >>";
  // Item 6 is the tree's root, with the leaves 7 and 8 and then itself as kids. Following that
  // last kid without a check for visited nodes would never end.
  plan.extra_objects = {
      Item("/First " + obj(1)),
      Item("/Title (a) /Next " + obj(2) + " /Dest (alpha)"),
      Item("/Title (b) /Next " + obj(3) + " /Dest (omega)"),
      Item("/Title (c) /Next " + obj(4) + " /Dest (twice)"),
      Item("/Title (d) /Next " + obj(5) + " /Dest (nowhere)"),
      Item("/Title (e) /Dest (absent)"),
      Item("/Kids [" + obj(7) + " " + obj(8) + " " + obj(6) + "]"),
      Item("/Limits [(alpha) (twice)] /Names [(alpha) [" + p1 + " /Fit] (twice) [" + p0 + " /Fit]]"),
      Item("/Limits [(nowhere) (twice)] /Names [(nowhere) [" + obj(0) + " /Fit] (omega) [" + p2 +
           " /Fit] (twice) [" + p2 + " /Fit]]"),
  };
  auto doc = Open(plan);
  ASSERT_TRUE(doc);
  for (int round = 0; round < 2; ++round) {  // the second walk reads the index already made
    const auto items = doc->Outlines();
    ASSERT_EQ(items.size(), 5u);
    // Page indices for alpha, omega, twice and nowhere. The name twice gives 0 from leaf 7 rather
    // than 2 from leaf 8. The name nowhere exists but points at the outline root, so it has a
    // destination with page -1.
    const int expected[] = {1, 2, 0, -1};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(items[i].has_dest) << i;
      EXPECT_EQ(items[i].dest.page_index, expected[i]) << i;
    }
    // A name found in no leaf gives no destination at all, unlike nowhere, which is found but has
    // no page.
    EXPECT_FALSE(items[4].has_dest);
  }
}

TEST_F(PdfCatalog, OutlineCyclesEnd) {
  auto obj = [](int k) { return Ref(ExtraObject(3, k)); };
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    size_t expected;
  };
  // An item is listed once, and a link back to an item already seen, or to the root, ends that
  // branch. In the first row a leads to b and b back to a, giving 2.
  const std::vector<Case> cases = {
      {"next loops back", {Item("/First " + obj(1)), Item("/Title (a) /Next " + obj(2)),
                           Item("/Title (b) /Next " + obj(1))}, 2},
      {"next to itself", {Item("/First " + obj(1)), Item("/Title (a) /Next " + obj(1))}, 1},
      {"first to parent", {Item("/First " + obj(1)), Item("/Title (a) /First " + obj(1))}, 1},
      {"first to root", {Item("/First " + obj(1)), Item("/Title (a) /First " + obj(0))}, 1},
      {"no items", {Item("/Count 0")}, 0},
      {"first no dictionary", {Item("/First 5"), }, 0},
  };
  for (const Case& c : cases) {
    DocSpec plan = ThreePages();
    plan.catalog_extra = "/Outlines " + obj(0);
    plan.extra_objects = c.objects;
    auto doc = Open(plan);
    ASSERT_TRUE(doc) << c.name;
    EXPECT_EQ(doc->Outlines().size(), c.expected) << c.name;
  }
}

TEST_F(PdfCatalog, OutlineDepthIsBounded) {
  // A chain of items, each the only child of the one before.
  const int chain = pdf_engine::kMaxOutlineDepth + 10;
  auto obj = [](int k) { return Ref(ExtraObject(3, k)); };
  DocSpec plan = ThreePages();
  plan.catalog_extra = "/Outlines " + obj(0);
  plan.extra_objects.push_back(Item("/First " + obj(1)));
  for (int k = 1; k <= chain; ++k)
    plan.extra_objects.push_back(Item("/Title (x) /First " + obj(k + 1)));
  // The loop gives each item a child, so the last one would point to an object that does not
  // exist. Replacing it ends the chain properly.
  plan.extra_objects.back() = Item("/Title (x)");
  auto doc = Open(plan);
  ASSERT_TRUE(doc);
  const auto items = doc->Outlines();
  // The chain is ten items longer than the limit and those ten are dropped without failing the
  // walk. Levels start at 0, so the deepest one kept is the limit less one.
  ASSERT_EQ(items.size(), static_cast<size_t>(pdf_engine::kMaxOutlineDepth));
  EXPECT_EQ(items.back().level, pdf_engine::kMaxOutlineDepth - 1);
}

TEST_F(PdfCatalog, ReopenReadsTheRewrittenFile) {
  const std::string dir = ck_test::MakeTempDir("pdfreopen");
  const std::string path = dir + "/doc.pdf";
  ASSERT_TRUE(pdf_test::WriteFile(path, pdf_test::WritePages({{}})));
  int error = -1;
  auto doc = pdf_engine::LoadDocument(path.c_str(), nullptr, &error);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->PageCount(), 1);
  // The file is replaced while the document is open. Reopen must read the path afresh, so the
  // count goes from 1 to 3 on the same Document object.
  ASSERT_TRUE(pdf_test::WriteFile(path, pdf_test::WritePages({{}, {}, {}})));
  EXPECT_TRUE(doc->Reopen(path.c_str(), nullptr, &error));
  EXPECT_EQ(doc->PageCount(), 3);
  // A failed reopen keeps what was open.
  EXPECT_FALSE(doc->Reopen((dir + "/absent.pdf").c_str(), nullptr, &error));
  // The failure is reported through the error code, while the three pages loaded before remain
  // usable.
  EXPECT_EQ(error, pdf_engine::kErrFile);
  EXPECT_EQ(doc->PageCount(), 3);
}

TEST_F(PdfCatalog, NoOutlinesGiveNoItems) {
  auto doc = Open(ThreePages());
  ASSERT_TRUE(doc);
  // A catalog with no /Outlines entry gives the same empty result as a root without items.
  EXPECT_TRUE(doc->Outlines().empty());
}

}  // namespace
