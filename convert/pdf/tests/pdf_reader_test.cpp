// The PDF reader driven through the OFD package, as the converter drives
// it: load codes, the built document and its records, page boxes and the
// page-load hook.
#include "pdf/pdf_reader.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_charset.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_outlines.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_vpreferences.h"
#include "pdf/pdf_document_records.h"
#include "pdf_converted_page.h"
#include "pdf_writer.h"

namespace {

using pdf_test::DocSpec;
using pdf_test::ExtraObject;
using pdf_test::PageObject;
using pdf_test::PageSpec;
using pdf_test::Ref;

// The UTF-8 result is a temporary, so its characters are copied into the returned string before it
// goes away. Handing back the bare pointer would leave it dangling.
std::string Utf8(const CCA_WString& text) { return CA_WideToUTF8(text.GetCStr()).GetCStr(); }

// Fixture for tests that write a PDF to the temporary directory, load it into package_ and, where
// needed, keep the built document in document_. Both members are replaced by the next load, so
// pointers taken from an earlier document must not be used after it.
class PdfReader : public pdf_test::ConvertedPageTest {
 protected:

  // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. A failed write is reported, and the test goes on with the path.
  std::string Save(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(pdf_test::WriteFile(path, bytes));
    return path;
  }

  // Loads the file into a new package; the package's load code.
  int LoadPath(const std::string& path, const char* password = nullptr) {
    // The old document is released before the package it came from is replaced. document_ then
    // stays null until the caller runs LoadDocument, even when the load succeeds.
    document_.reset();
    package_.reset(new COFD_Package);
    // The last argument picks the way of loading: 0 here, while the stream test passes 1.
    return package_->LoadFile(path.c_str(), password, 0);
  }

  // Loads the document's bytes and builds DocBody 0; null on failure.
  COFD_Document* Build(const DocSpec& plan, const std::string& name = "in.pdf") {
    // A test that builds a second document can pass another name to keep the first file. The
    // returned pointer is borrowed from document_.
    if (LoadPath(Save(name, pdf_test::WriteDocument(plan))) != 0) return nullptr;
    document_.reset(package_->LoadDocument(0, -1));
    return document_.get();
  }

  // qpdf's encryption of the file with an empty user password; options
  // start with the key length. Newer handlers ignore the accessibility
  // flag, so its cases use 128-bit RC4.
  std::string Encrypt(const std::string& source, const std::string& options, const std::string& name) {
    // Because the user password is empty, the result opens without a password and the restrictions
    // still apply. The qpdf tool must be on the path.
    const std::string out = dir_ + "/" + name;
    const std::string command = "qpdf --allow-weak-crypto --encrypt '' owner " + options + " -- '" + source +
                                "' '" + out + "' >/dev/null 2>&1";
    // The tool's output is thrown away, so the command line is printed on failure to let a
    // maintainer run it by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }
};

// Gives a plan with the asked number of default pages, which are 612 by 792 points. Tests add
// their catalog entries and extra objects to it.
DocSpec Letter(int pages = 1) {
  DocSpec plan;
  plan.pages.assign(pages, PageSpec{});
  return plan;
}

// The codes keep the causes apart: -3 for a missing or wrong password, -5 for a security handler
// that is not known, and -2 for a file that cannot be used, be it damaged or without pages. Either
// password of a locked file opens it.
TEST_F(PdfReader, LoadCodes) {
  const std::string plain = Save("plain.pdf", pdf_test::WritePages({{}}));
  const std::string locked = dir_ + "/locked.pdf";
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0);
  const std::string unknown = Save("unknown.pdf", pdf_test::WriteUnknownHandlerPdf());
  struct Case {
    const char* name;
    std::string path;
    const char* password;
    int code;
  } cases[] = {
      {"plain", plain, nullptr, 0},
      {"locked without password", locked, nullptr, -3},
      {"locked wrong password", locked, "nope", -3},
      {"locked user password", locked, "user", 0},
      {"locked owner password", locked, "owner", 0},
      {"empty page tree", Save("nopages.pdf", pdf_test::WritePages({})), nullptr, -2},
      {"unknown security handler", unknown, nullptr, -5},
      {"damaged", Save("damaged.pdf", "%PDF-1.4\nthis is no PDF body at all, only words\n"), nullptr, -2},
  };
  // LoadPath starts from a new package for each row, so a failed load cannot affect the next one.
  for (const Case& c : cases) EXPECT_EQ(LoadPath(c.path, c.password), c.code) << c.name;
}

// Here -1 means the call itself was incomplete: no package, a null or empty path, no buffer, a
// size of zero or no stream. From the absent file on, the arguments are complete and the data is
// at fault, which gives -2.
TEST_F(PdfReader, ReaderLoadersRefuseMissingArguments) {
  COFD_PdfReader reader;
  COFD_Package package;
  const std::string bytes = pdf_test::WritePages({{}});
  EXPECT_EQ(reader.LoadFile(nullptr, u"/x.pdf", nullptr), -1);
  EXPECT_EQ(reader.LoadFile(&package, nullptr, nullptr), -1);
  EXPECT_EQ(reader.LoadFile(&package, u"", nullptr), -1);
  EXPECT_EQ(reader.LoadFileA(&package, nullptr, nullptr), -1);
  EXPECT_EQ(reader.LoadMemory(&package, nullptr, 10, nullptr), -1);
  EXPECT_EQ(reader.LoadMemory(&package, bytes.data(), 0, nullptr), -1);
  EXPECT_EQ(reader.LoadMemory(nullptr, bytes.data(), static_cast<int>(bytes.size()), nullptr), -1);
  EXPECT_EQ(reader.LoadStream(&package, nullptr, 0, nullptr), -1);
  EXPECT_EQ(reader.LoadFileA(&package, (dir_ + "/absent.pdf").c_str(), nullptr), -2);
  EXPECT_EQ(reader.LoadMemory(&package, "%PDF", 4, nullptr), -2);
  EXPECT_EQ(reader.LoadFileA(&package, Save("empty.pdf", "").c_str(), nullptr), -2);
  // After this series of failures the same reader must still report no pages, so a failed load
  // leaves nothing behind.
  EXPECT_EQ(reader.GetPageCount(), 0);
}

// A direct load into a package has to fill in the package as well as the reader: the OFD version
// and a single DocBody, although the source is a PDF.
TEST_F(PdfReader, MemoryAndStreamLoadsMakeAPackage) {
  const std::string bytes = pdf_test::WritePages({{}, {}});
  {
    COFD_Package package;
    COFD_PdfReader reader;
    ASSERT_EQ(reader.LoadMemory(&package, bytes.data(), static_cast<int>(bytes.size()), nullptr), 0);
    EXPECT_EQ(reader.GetPageCount(), 2);
    EXPECT_EQ(Utf8(package.GetVersion()), "1.1");
    EXPECT_EQ(package.GetDocBodyCount(), 1);
  }
  const std::string path = Save("stream.pdf", bytes);
  document_.reset();
  // The members are reset by hand here because LoadPath has no way to ask for stream mode.
  package_.reset(new COFD_Package);
  ASSERT_EQ(package_->LoadFile(path.c_str(), nullptr, 1), 0);  // stream mode
  document_.reset(package_->LoadDocument(0, -1));
  ASSERT_TRUE(document_);
  EXPECT_EQ(document_->GetPageCount(), 2);
}

// The 0 passed to LoadStream leaves ownership with the caller. The package and reader live in an
// inner block, so they are gone when the stream is used again; had either of them freed it, the
// checks after the block would touch a dead object.
TEST_F(PdfReader, AStreamNotTakenStaysTheCallers) {
  const std::string bytes = pdf_test::WritePages({{}, {}, {}});
  std::unique_ptr<ICA_StreamReader> stream(CA_CreateMemoryStreamReader(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
  {
    COFD_Package package;
    COFD_PdfReader reader;
    ASSERT_EQ(reader.LoadStream(&package, stream.get(), 0, nullptr), 0);
    EXPECT_EQ(reader.GetPageCount(), 3);
  }
  // Still the caller's and still readable.
  EXPECT_EQ(stream->GetSize(), static_cast<int>(bytes.size()));
  EXPECT_TRUE(stream->SetPosition(0));
}

// Sizes are points / 72 * 25.4, so 612 by 792 gives 215.9 by 279.4. The crop box wins over the
// media box: 336 - 36 = 300 points gives 105.833 and 400 points gives 141.111. Rotations of 90 and
// 270 swap width and height.
TEST_F(PdfReader, PagesTakeTheCropBoxInMillimetres) {
  DocSpec plan;
  plan.pages = {{}, {"[0 0 612 792]", "", 90}, {"[0 0 612 792]", "[36 36 336 436]", 0}, {"[0 0 595 842]", "", 270}};
  COFD_Document* doc = Build(plan);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetPageCount(), 4);
  const float expected[][2] = {{215.9f, 279.4f}, {279.4f, 215.9f}, {105.833f, 141.111f}, {297.039f, 209.903f}};
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<COFD_Page> page(doc->LoadPage(i));
    ASSERT_TRUE(page) << i;
    EXPECT_NEAR(page->GetPhysicalBox().Width(), expected[i][0], 0.01) << i;
    EXPECT_NEAR(page->GetPhysicalBox().Height(), expected[i][1], 0.01) << i;
  }
}

TEST_F(PdfReader, DocumentInformation) {
  DocSpec plan = Letter();
  plan.extra_objects = {"<< /Title (A title) /Author <FEFF004D00FC006C006C0065007200> /Subject (Things) "
                        "/Keywords (a; b;c) /Producer (test) >>"};
  // In a plan with one page, ExtraObject(1, 0) is the number of the first extra object. The page
  // count has to match the plan, or the reference would name a different object.
  plan.trailer_extra = "/Info " + Ref(ExtraObject(1, 0));
  COFD_Document* doc = Build(plan);
  ASSERT_TRUE(doc);
  COFD_DocInfo* info = doc->GetDocInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(Utf8(info->GetField("Title")), "A title");
  // The author is a hex string starting with the FEFF mark, so it must be read as UTF-16. Its 00FC
  // then comes out as the two UTF-8 bytes C3 BC.
  EXPECT_EQ(Utf8(info->GetField("Author")), "M\xC3\xBCller");
  EXPECT_EQ(Utf8(info->GetField("Subject")), "Things");
  const std::string id = Utf8(info->GetDocID());
  // The source holds no identifier and no dates, so these values must be made during the
  // conversion. Their content varies, which is why the form alone is checked: 32 hex digits, and
  // dates that are not empty.
  EXPECT_EQ(id.size(), 32u) << id;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << id;
  EXPECT_FALSE(info->GetField("CreationDate").IsEmpty());
  EXPECT_FALSE(info->GetField("ModDate").IsEmpty());
  ICA_XMLNode* keywords = info->GetElement()->GetChild("Keywords", 0);
  ASSERT_TRUE(keywords);
  ASSERT_EQ(keywords->CountChildren("Keyword"), 3);
  // The source reads "a; b;c", so the second keyword must have lost the blank after the semicolon.
  EXPECT_EQ(Utf8(keywords->GetChild("Keyword", 1)->GetTextW()), "b");
}

// A semicolon ends a keyword, and an empty rest after the last one is dropped. That is why "k;"
// gives one keyword and ";" gives a single empty one, while "a;;b" keeps the empty piece in the
// middle.
TEST_F(PdfReader, KeywordsSplit) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> keywords;
  } cases[] = {
      {u"a; b;c", {u"a", u"b", u"c"}},
      {u"x;y", {u"x", u"y"}},
      {u"k;", {u"k"}},
      {u"one", {u"one"}},
      {u"", {}},
      {u";", {u""}},
      {u"a;;b", {u"a", u"", u"b"}},
      {u"a;  b", {u"a", u" b"}},  // only one blank is skipped
  };
  for (const Case& c : cases) EXPECT_EQ(PdfSplitKeywords(c.text), c.keywords);
}

// Without entries in the catalog the layout is 1, the same as for OneColumn, and the tab display
// is 1. DisplayDocTitle true turns the latter into 0. UseOC has no mode of its own here and ends
// up as 0, like UseNone.
TEST_F(PdfReader, ViewerPreferences) {
  struct Case {
    std::string catalog;
    int mode, layout, tab;
    bool toolbar, menubar, windowUI;
  } cases[] = {
      {"", 0, 1, 1, false, false, false},
      {"/PageMode /UseNone /PageLayout /SinglePage", 0, 0, 1, false, false, false},
      {"/PageMode /UseOutlines /PageLayout /OneColumn", 2, 1, 1, false, false, false},
      {"/PageMode /UseThumbs /PageLayout /TwoColumnLeft", 3, 3, 1, false, false, false},
      {"/PageMode /FullScreen /PageLayout /TwoColumnRight", 6, 5, 1, false, false, false},
      {"/PageMode /UseAttachments /PageLayout /TwoPageLeft", 4, 2, 1, false, false, false},
      {"/PageMode /UseOC /PageLayout /TwoPageRight", 0, 4, 1, false, false, false},
      {"/ViewerPreferences << /DisplayDocTitle true /HideToolbar true /HideMenubar true /HideWindowUI true >>", 0,
       1, 0, true, true, true},
      {"/ViewerPreferences << /DisplayDocTitle false >>", 0, 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    DocSpec plan = Letter();
    plan.catalog_extra = c.catalog;
    COFD_Document* doc = Build(plan);
    ASSERT_TRUE(doc) << c.catalog;
    // What was written, read back as a reader of the package would.
    doc->Save();
    ICA_XMLNode* element = doc->GetRoot()->GetChild("VPreferences", 0);
    ASSERT_TRUE(element) << c.catalog;
    COFD_VPreferences prefs;
    prefs.Load(element);
    EXPECT_EQ(prefs.m_pageMode, c.mode) << c.catalog;
    // A mode of 0 is expressed by leaving the element out, so its absence is checked along with
    // the value read back.
    EXPECT_EQ(element->GetChild("PageMode", 0) != nullptr, c.mode != 0) << c.catalog;
    EXPECT_EQ(prefs.m_pageLayout, c.layout) << c.catalog;
    EXPECT_EQ(prefs.m_tabDisplay, c.tab) << c.catalog;
    EXPECT_EQ(prefs.m_hideToolbar, c.toolbar) << c.catalog;
    EXPECT_EQ(prefs.m_hideMenubar, c.menubar) << c.catalog;
    EXPECT_EQ(prefs.m_hideWindowUI, c.windowUI) << c.catalog;
  }
}

// Forbidding changes also takes away signing and annotating, while forbidding annotations leaves
// editing allowed. Low-quality printing still counts as printing. Copying is lost when both
// extraction and accessibility are denied; in the row that denies extraction alone, it stays
// allowed.
TEST_F(PdfReader, PermissionsFollowTheFlags) {
  const std::string plain = Save("plain.pdf", pdf_test::WritePages({{}}));
  struct Case {
    const char* options;
    bool edit, signature, annot, print, copy;
  } cases[] = {
      {"128 --use-aes=y", true, true, true, true, true},
      {"128 --use-aes=y --modify=none", false, false, false, true, true},
      {"256 --modify-other=n", false, false, false, true, true},
      {"128 --use-aes=y --annotate=n", true, false, false, true, true},
      {"128 --use-aes=y --print=none", true, true, true, false, true},
      {"128 --use-aes=y --print=low", true, true, true, true, true},
      {"128 --use-aes=n --extract=n --accessibility=n", true, true, true, true, false},
      {"128 --use-aes=y --extract=n", true, true, true, true, true},
      {"128 --use-aes=n --modify=none --print=none --extract=n --accessibility=n", false, false, false, false,
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each encrypted copy its own file name, so no row writes over the file of
    // the one before.
    const std::string locked = Encrypt(plain, c.options, "locked" + std::to_string(n++) + ".pdf");
    ASSERT_EQ(LoadPath(locked), 0) << c.options;
    document_.reset(package_->LoadDocument(0, -1));
    ASSERT_TRUE(document_) << c.options;
    COFD_Permissions* permissions = document_->GetPermissions();
    // Permissions may be missing for an encrypted file too, but that is accepted solely for a row
    // that expects everything to be allowed.
    if (!permissions) {
      EXPECT_TRUE(c.edit && c.signature && c.annot && c.print && c.copy) << c.options;
      continue;
    }
    EXPECT_EQ(permissions->GetFlag("Edit"), c.edit) << c.options;
    EXPECT_EQ(permissions->GetFlag("Signature"), c.signature) << c.options;
    EXPECT_EQ(permissions->GetFlag("Annot"), c.annot) << c.options;
    EXPECT_EQ(permissions->GetPrint(), c.print) << c.options;
    EXPECT_EQ(permissions->GetFlag("CopyText"), c.copy) << c.options;
  }
  // Unencrypted: no Permissions at all.
  ASSERT_EQ(LoadPath(plain), 0);
  document_.reset(package_->LoadDocument(0, -1));
  ASSERT_TRUE(document_);
  EXPECT_EQ(document_->GetPermissions(), nullptr);
}

// The Goto action of an outline element: its Dest attributes.
ICA_XMLNode* GotoDest(ICA_XMLNode* outline) {
  // Each step passes null on when a level is missing, so callers need one check on the result and
  // not four.
  ICA_XMLNode* actions = outline ? outline->GetChild("Actions", 0) : nullptr;
  ICA_XMLNode* action = actions ? actions->GetChild("Action", 0) : nullptr;
  ICA_XMLNode* go = action ? action->GetChild("Goto", 0) : nullptr;
  return go ? go->GetChild("Dest", 0) : nullptr;
}

TEST_F(PdfReader, OutlinesNestWithExpandedAndOffsets) {
  DocSpec plan = Letter(2);
  // The 2 is the number of pages in this plan, after which the extra objects are numbered. obj(0)
  // is the outline root and obj(1) to obj(3) are its items.
  auto obj = [](int k) { return Ref(ExtraObject(2, k)); };
  const std::string p1 = Ref(PageObject(1));
  plan.catalog_extra = "/Outlines " + obj(0);
  plan.extra_objects = {
      "<< /First " + obj(1) + " >>",
      "<< /Title (One) /First " + obj(2) + " /Next " + obj(3) + " /Count 1 /Dest [" + p1 + " /XYZ 72 692 2.7] >>",
      "<< /Title (One.A) /Dest [" + p1 + " /FitH 392] >>",
      "<< /Title (Two) /Count -2 /Dest [" + Ref(PageObject(0)) + " /Fit] >>",
  };
  COFD_Document* doc = Build(plan);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->GetOutlines());
  ICA_XMLNode* outlines = doc->GetRoot()->GetChild("Outlines", 0);
  ASSERT_TRUE(outlines);
  ASSERT_EQ(outlines->CountChildren("OutlineElem"), 2);
  ICA_XMLNode* one = outlines->GetChild("OutlineElem", 0);
  ICA_XMLNode* two = outlines->GetChild("OutlineElem", 1);
  EXPECT_EQ(Utf8(one->GetAttributeW("Title")), "One");
  EXPECT_FALSE(one->HasAttribute("Expanded"));  // Count > 0: open, the default
  EXPECT_EQ(Utf8(two->GetAttributeW("Title")), "Two");
  EXPECT_EQ(two->GetAttribute("Expanded"), "false");
  ASSERT_EQ(one->CountChildren("OutlineElem"), 1);
  ICA_XMLNode* child = one->GetChild("OutlineElem", 0);
  EXPECT_EQ(Utf8(child->GetAttributeW("Title")), "One.A");
  // The child has no Count entry and is written as not expanded, just like an item with a negative
  // Count.
  EXPECT_EQ(child->GetAttribute("Expanded"), "false");

  ICA_XMLNode* dest = GotoDest(one);
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->GetAttribute("Type"), "XYZ");
  // The link stores the page's ID and not its index, so the expected value is looked up in the
  // document.
  EXPECT_EQ(dest->GetAttributeInt("PageID"), doc->GetPageID(1));
  // The left edge is 72 points, exactly one inch or 25.4 mm. Tops are turned around, since PDF
  // counts from the bottom edge of the 792-point page.
  EXPECT_NEAR(dest->GetAttributeFloat("Left"), 25.4, 0.001);
  EXPECT_NEAR(dest->GetAttributeFloat("Top"), 100.0 / 72 * 25.4, 0.001);  // 792 - 692 points
  // The zoom of 2.7 loses its fraction. Rounding to the nearest whole number would give 3.
  EXPECT_NEAR(dest->GetAttributeFloat("Zoom"), 2, 0.001);
  dest = GotoDest(child);
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->GetAttribute("Type"), "FitH");
  // The height of 392 lies 792 - 392 = 400 points below the top, about 141.1 mm.
  EXPECT_NEAR(dest->GetAttributeFloat("Top"), 400.0 / 72 * 25.4, 0.001);
  dest = GotoDest(two);
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->GetAttribute("Type"), "Fit");
  EXPECT_EQ(dest->GetAttributeInt("PageID"), doc->GetPageID(0));
}

// A document without outlines must not get an empty Outlines element. The second half feeds in a
// damaged tree that would keep a simple walk going forever.
TEST_F(PdfReader, NoOutlinesAndCyclicOutlines) {
  COFD_Document* doc = Build(Letter());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetRoot()->GetChild("Outlines", 0), nullptr);

  DocSpec plan = Letter();
  auto obj = [](int k) { return Ref(ExtraObject(1, k)); };
  plan.catalog_extra = "/Outlines " + obj(0);
  // Item a names itself as its first child, and b's Next leads back to a. The walk has to notice
  // both loops, and the top level must end up with a and b once each.
  plan.extra_objects = {"<< /First " + obj(1) + " >>", "<< /Title (a) /Next " + obj(2) + " /First " + obj(1) + " >>",
                        "<< /Title (b) /Next " + obj(1) + " >>"};
  doc = Build(plan, "cycle.pdf");
  ASSERT_TRUE(doc);
  ICA_XMLNode* outlines = doc->GetRoot()->GetChild("Outlines", 0);
  ASSERT_TRUE(outlines);
  EXPECT_EQ(outlines->CountChildren("OutlineElem"), 2);
}

// Pages are loaded without their content, which arrives later through the static hook. The hook
// returns 1 on success and 0 when it has no document, no page or no reader to work with.
TEST_F(PdfReader, PageContentLoadsThroughTheHookWhileTheReaderLives) {
  COFD_Document* doc = Build(Letter(2));
  ASSERT_TRUE(doc);
  std::unique_ptr<COFD_Page> page(doc->LoadPage(1));
  ASSERT_TRUE(page);
  EXPECT_EQ(COFD_PdfReader::LoadPageContent(doc, page.get()), 1);
  EXPECT_EQ(page->GetLayerCount(), 1);
  EXPECT_EQ(COFD_PdfReader::LoadPageContent(nullptr, page.get()), 0);
  EXPECT_EQ(COFD_PdfReader::LoadPageContent(doc, nullptr), 0);

  // This page is taken while the package is still open but is left unfilled, so its content is
  // first asked for after the reader has gone.
  std::unique_ptr<COFD_Page> other(doc->LoadPage(0));
  ASSERT_TRUE(other);
  // The package owns the reader; closing it takes the reader away.
  package_.reset();
  // The document is still held by document_, so the pointer is valid here and the missing reader
  // is what makes the hook return 0. The page must then be left without a layer.
  EXPECT_EQ(COFD_PdfReader::LoadPageContent(doc, other.get()), 0);
  EXPECT_EQ(other->GetLayerCount(), 0);
}

// The second LoadDocument runs on the same package while the first document is still alive. A
// build that appended to shared state would report six pages here and not three.
TEST_F(PdfReader, BuildingTwiceAddsNoPages) {
  COFD_Document* doc = Build(Letter(3));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetPageCount(), 3);
  std::unique_ptr<COFD_Document> again(package_->LoadDocument(0, -1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetPageCount(), 3);
}

}  // namespace
