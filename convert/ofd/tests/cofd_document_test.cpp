/*
 * Exercises a document loaded from a zip package built in memory: unit ID counting, resource file
 * naming, page lists, versions, saving, page boxes and the image cache. A typical test builds a
 * list of path and content pairs, opens it as a package and loads DocBody 0 into a document. It
 * then checks the getters, or calls Save and reads the XML back out of the same package. The
 * document keeps working on that package after loading and may write to it when destroyed, so the
 * package has to stay open longer than the document.
 */
#include "ofd/cofd_document.h"

#include "ofd/cofd_package.h"
#include <thread>

#include "base/cca_dib.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/cofd_vpreferences.h"
#include "ofd/ofd_xml.h"
#include "ofd_package_util.h"

namespace {

using namespace ofdtest;

// Holds one package with one document on it for tests that need a single load. Table-driven tests
// make local packages and documents instead, so that no state carries over between cases.
class Document : public PackageTest {
 protected:
  // Opens a package of the files and loads DocBody 0 at version into doc_.
  int Load(const Files& files, int version = -1) {
    // EXPECT is used because the ASSERT macros need a function returning void. A failed open is
    // therefore recorded, but the load still runs.
    EXPECT_EQ(OFD_OK, package_.Open(MemoryReader(MakeZip(files)), 1));
    doc_.reset(new COFD_Document());
    return doc_->LoadDocument(&package_, package_.GetDocBody(0), version);
  }
  // The document goes first: destroying a changed document saves it, and that save needs the
  // package still open.
  void TearDown() override {
    doc_.reset();
    package_.Close();
    PackageTest::TearDown();
  }
  // Declared before doc_, so that even plain member destruction, which runs in reverse order,
  // drops the document before the package.
  COFD_Package package_;
  std::unique_ptr<COFD_Document> doc_;
};

// One body rooted at Doc_0/Document.xml. This makes Doc_0 the folder that relative locations in
// the tests resolve against.
const std::string kOfd = OfdXml(DocBody("Doc_0/Document.xml"));

TEST_F(Document, UnitIDs) {
  // The first ID handed out is one past MaxUnitID, so 57 gives 58. Without MaxUnitID, or without
  // CommonData at all, counting starts at 1.
  struct Case { const char* common; unsigned first; } cases[] = {
      {"<ofd:CommonData><ofd:MaxUnitID>57</ofd:MaxUnitID></ofd:CommonData>", 58},
      {"<ofd:CommonData></ofd:CommonData>", 1},
      {"", 1}};
  for (const auto& c : cases) {
    // Declared ahead of the document so that it is destroyed after it.
    COFD_Package package;
    ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip({{"OFD.xml", kOfd},
                                                         {"Doc_0/Document.xml", DocumentXml(c.common)}})), 1));
    COFD_Document doc;
    ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
    EXPECT_EQ(c.first, doc.NewUnitID()) << c.common;
    EXPECT_EQ(c.first + 1, doc.NewUnitID());
  }

  ASSERT_EQ(0, Load({{"OFD.xml", kOfd},
                     {"Doc_0/Document.xml",
                      DocumentXml("<ofd:CommonData><ofd:MaxUnitID>57</ofd:MaxUnitID></ofd:CommonData>")}}));
  EXPECT_EQ(58u, doc_->NewUnitID());
  // Save writes the next free ID, not the last one used: 58 has been handed out, so the file gets
  // 59.
  doc_->Save();
  std::unique_ptr<ICA_XMLDoc> saved(package_.LoadXml("Doc_0/Document.xml"));
  EXPECT_EQ("59", Str(saved->GetRoot()->GetChild("CommonData")->GetChild("MaxUnitID")->GetText()));

  // Reserving an ID at or above the counter moves the counter just past it: 12 at 12 gives 13, and
  // 100 at 1 gives 101. A lower ID changes nothing: 5 at 13 stays 13, and 6 at 7 stays 7.
  struct Reserve { unsigned counter, id, after; } reserves[] = {{12, 12, 13}, {13, 5, 13}, {1, 100, 101}, {7, 6, 7}};
  for (const auto& r : reserves) {
    // The counter works with no package loaded. PeekNextUnitID does not consume an ID, so the loop
    // stops with the counter exactly at the wanted value.
    COFD_Document doc;
    while (doc.PeekNextUnitID() < r.counter) doc.NewUnitID();
    doc.ReserveUnitID(r.id);
    EXPECT_EQ(r.after, doc.PeekNextUnitID()) << r.id << " at " << r.counter;
  }
}

TEST_F(Document, LoadFailures) {
  // The packages here open without error; the fault shows up only when the document is loaded. In
  // the last case Document.xml is present and readable, yet loading still fails because the
  // version marked current names a file the package does not hold.
  struct Case { const char* what; Files files; } cases[] = {
      {"no Document.xml", {{"OFD.xml", kOfd}}},
      {"bad Document.xml", {{"OFD.xml", kOfd}, {"Doc_0/Document.xml", "<x"}}},
      {"no DocRoot", {{"OFD.xml", OfdXml("<ofd:DocBody/>")}}},
      {"missing version file",
       {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml",
                                   "<ofd:Versions><ofd:Version ID=\"1\" Index=\"1\" Current=\"true\" "
                                   "BaseLoc=\"Doc_0/Version_1.xml\"/></ofd:Versions>"))},
        {"Doc_0/Document.xml", DocumentXml("")}}}};
  for (const auto& c : cases) {
    COFD_Package package;
    ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip(c.files)), 1)) << c.what;
    COFD_Document doc;
    EXPECT_EQ(OFD_ERR_NOT_OFD, doc.LoadDocument(&package, package.GetDocBody(0), -1)) << c.what;
    // A document without pages is not handed out by the package.
    EXPECT_EQ(nullptr, package.LoadDocument(0, -1)) << c.what;
  }
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  // Body 0 exists but has no pages, while 1 and -1 are outside the list. All three give null
  // rather than an error code.
  EXPECT_EQ(nullptr, package.LoadDocument(0, -1));
  EXPECT_EQ(nullptr, package.LoadDocument(1, -1));
  EXPECT_EQ(nullptr, package.LoadDocument(-1, -1));
}

TEST_F(Document, ResourceFileNames) {
  const char* res = "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\"/>";
  // Kind 0 means PublicRes and kind 1 DocumentRes. The first file of a kind has no number, and
  // later ones get _1, _2 and so on. Numbering continues past the existing files instead of
  // filling gaps: with just PublicRes_1.xml present, the next name is PublicRes_2.xml although
  // PublicRes.xml is free.
  struct Case { const char* what; const char* common; Files extra; int kind; const char* expected; } cases[] = {
      {"none", "", {}, 0, "Doc_0/PublicRes.xml"},
      {"none, document", "", {}, 1, "Doc_0/DocumentRes.xml"},
      {"two", "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:PublicRes>PublicRes_1.xml</ofd:PublicRes>",
       {{"Doc_0/PublicRes.xml", res}, {"Doc_0/PublicRes_1.xml", res}}, 0, "Doc_0/PublicRes_2.xml"},
      {"only _1", "<ofd:PublicRes>PublicRes_1.xml</ofd:PublicRes>", {{"Doc_0/PublicRes_1.xml", res}}, 0,
       "Doc_0/PublicRes_2.xml"},
      // A resource file the package holds but cannot read is not written over.
      {"unreadable", "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>", {{"Doc_0/DocumentRes.xml", "<ofd:Res"}},
       1, "Doc_0/DocumentRes_1.xml"}};
  for (const auto& c : cases) {
    Files files = {{"OFD.xml", kOfd},
                   {"Doc_0/Document.xml", DocumentXml(std::string("<ofd:CommonData>") + c.common + "</ofd:CommonData>")}};
    files.insert(files.end(), c.extra.begin(), c.extra.end());
    COFD_Package package;
    ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip(files)), 1));
    COFD_Document doc;
    ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
    // Asking for the path reserves nothing, so the creation that follows must arrive at the same
    // name.
    EXPECT_EQ(c.expected, Str(doc.MakeResourceFilePath(c.kind))) << c.what;
    COFD_ResourceFile* made = doc.CreateResourceFile(c.kind);
    ASSERT_NE(nullptr, made) << c.what;
    EXPECT_EQ(c.expected, Str(made->GetPath())) << c.what;
    // The base folder is given in full from the package root, with the document folder in front of
    // Res.
    EXPECT_EQ("Doc_0/Res", Str(made->GetBaseDir())) << c.what;
    EXPECT_EQ(1, package.FileExists(c.expected));
    // The new file is registered and named relative to the document folder.
    EXPECT_TRUE(doc.GetFileRegister().Contains(CCA_String(c.expected)));
    ICA_XMLNode* common = doc.GetRoot()->GetChild("CommonData");
    const char* kindName = c.kind == 0 ? "PublicRes" : "DocumentRes";
    // Dropping the six characters of "Doc_0/" leaves the name as CommonData stores it, for example
    // PublicRes_2.xml. The new entry is expected last among its kind.
    EXPECT_EQ(std::string(c.expected).substr(6),
              Str(common->GetChild(kindName, common->CountChildren(kindName) - 1)->GetText()));
    // The last file of the kind is found again, not made anew.
    EXPECT_EQ(made, doc.GetResourceFile(c.kind)) << c.what;
  }
}

// MaxUnitID claims 3, but a font in the resource file already uses 12. Loading must raise the
// counter above IDs found in resources, or new objects would collide with them; hence the 13 at
// the end.
TEST_F(Document, ResourcesIndexedAndCounterRaised) {
  ASSERT_EQ(0, Load({{"OFD.xml", kOfd},
                     {"Doc_0/Document.xml",
                      DocumentXml("<ofd:CommonData><ofd:MaxUnitID>3</ofd:MaxUnitID>"
                                  "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes></ofd:CommonData>")},
                     {"Doc_0/PublicRes.xml",
                      "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\"><ofd:Fonts>"
                      "<ofd:Font ID=\"12\" FontName=\"A\"/><ofd:Font ID=\"F1\"/></ofd:Fonts></ofd:Res>"}}));
  ASSERT_EQ(1, doc_->GetResourceFileCount());
  ICA_XMLNode* font = doc_->FindResourceElement(12);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ("A", Str(font->GetAttribute("FontName")));
  // Neither 0 nor an unused number matches an element. The font with ID F1 has no numeric ID and
  // is reached through the text lookup instead.
  EXPECT_EQ(nullptr, doc_->FindResourceElement(0));
  EXPECT_EQ(nullptr, doc_->FindResourceElement(5));
  EXPECT_NE(nullptr, doc_->FindElementByTextID("F1"));
  CCA_String base;
  doc_->GetResourceBaseDir(base, font);
  EXPECT_EQ("Doc_0/Res", Str(base));
  // The document root belongs to no resource file. Since base still holds Doc_0/Res from the call
  // before, the empty result shows that the output is cleared and not left stale.
  doc_->GetResourceBaseDir(base, doc_->GetRoot());
  EXPECT_EQ("", Str(base));
  EXPECT_EQ(13u, doc_->NewUnitID());
}

TEST_F(Document, AddPage) {
  // Starts from a package made in memory. The body from AddDocBody can be loaded at once and gets
  // Doc_0 as its folder, though the test supplies no Document.xml.
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  COFD_Document doc;
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  EXPECT_EQ("Doc_0", Str(doc.GetDocBasePath()));
  ICA_XMLNode* page = doc.AddPage();
  ASSERT_NE(nullptr, page);
  // BaseLoc is stored relative to the document folder, while GetPagePath returns the full path
  // within the package. Folder numbers start at 0 and IDs at 1.
  EXPECT_EQ("Pages/Page_0/Content.xml", Str(page->GetAttribute("BaseLoc")));
  EXPECT_EQ(1, page->GetAttributeInt("ID"));
  EXPECT_EQ(1, package.FileExists("Doc_0/Pages/Page_0/Content.xml"));
  EXPECT_EQ("Doc_0/Pages/Page_0/Content.xml", Str(doc.GetPagePath(page)));
  // Position is independent of naming. The page inserted at the front still gets the next folder,
  // Page_1, and the next ID, 2, so index 0 holds ID 2 and index 1 holds ID 1.
  ICA_XMLNode* front = doc.InsertPage(0);
  EXPECT_EQ("Pages/Page_1/Content.xml", Str(front->GetAttribute("BaseLoc")));
  EXPECT_EQ(2, front->GetAttributeInt("ID"));
  EXPECT_EQ(2, doc.GetPageCount());
  EXPECT_EQ(front, doc.GetPageNode(0));
  EXPECT_EQ(page, doc.GetPageNode(1));
  EXPECT_EQ(nullptr, doc.GetPageNode(2));
  EXPECT_EQ(1, doc.GetPageIndexByID(1));
  EXPECT_EQ(0, doc.GetPageIndexByID(2));
  // An ID of 0 and an ID no page has both give -1.
  EXPECT_EQ(-1, doc.GetPageIndexByID(0));
  EXPECT_EQ(-1, doc.GetPageIndexByID(77));
  // With IDs 1 and 2 used, MaxUnitID is saved as 3. The reloaded document then begins at 4, so 3
  // is skipped.
  doc.Save();
  // The saved page list reads back the same.
  COFD_Document again;
  ASSERT_EQ(0, again.LoadDocument(&package, package.GetDocBody(0), -1));
  EXPECT_EQ(2, again.GetPageCount());
  EXPECT_EQ("Doc_0/Pages/Page_1/Content.xml", Str(again.GetPagePath(again.GetPageNode(0))));
  // MaxUnitID holds the next free ID, and loading starts past it.
  EXPECT_EQ(4u, again.NewUnitID());
  // Now that the body has pages, the package hands out a document, which the caller owns.
  std::unique_ptr<COFD_Document> loaded(package.LoadDocument(0, -1));
  EXPECT_NE(nullptr, loaded);
}

TEST_F(Document, Versions) {
  const std::string version1 =
      "<ofd:DocVersion xmlns:ofd=\"http://www.ofdspec.org/2016\" ID=\"9\" Index=\"1\"><ofd:FileList>"
      "<ofd:File ID=\"f1\" BaseLoc=\"Doc_0/V1/Document.xml\"/></ofd:FileList>"
      "<ofd:DocRoot>Doc_0/V1/Document.xml</ofd:DocRoot></ofd:DocVersion>";
  const std::string version2 =
      "<ofd:DocVersion xmlns:ofd=\"http://www.ofdspec.org/2016\" ID=\"10\" Index=\"2\"><ofd:FileList/>"
      "<ofd:DocRoot>Doc_0/V2/Document.xml</ofd:DocRoot></ofd:DocVersion>";
  // Builds the same package each time, varying just which of the two versions is flagged as
  // current.
  auto files = [&](const char* current1, const char* current2) {
    const std::string versions = std::string("<ofd:Versions>") +
                                 "<ofd:Version ID=\"9\" Index=\"1\" Current=\"" + current1 +
                                 "\" BaseLoc=\"Doc_0/Version_1.xml\"/>" +
                                 "<ofd:Version ID=\"10\" Index=\"2\" Current=\"" + current2 +
                                 "\" BaseLoc=\"Doc_0/Version_2.xml\"/></ofd:Versions>";
    // The three document roots hold 0, 1 and 2 pages, so the page count alone tells which of them
    // was loaded.
    return Files{{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml", versions))},
                 {"Doc_0/Version_1.xml", version1},
                 {"Doc_0/Version_2.xml", version2},
                 {"Doc_0/Document.xml", DocumentXml("<ofd:Pages/>")},
                 {"Doc_0/V1/Document.xml", DocumentXml("<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"a\"/></ofd:Pages>")},
                 {"Doc_0/V2/Document.xml", DocumentXml("<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"a\"/>"
                                                       "<ofd:Page ID=\"2\" BaseLoc=\"b\"/></ofd:Pages>")}};
  };
  // The asked version is a zero-based position, not the ID or Index attribute: 0 selects the
  // version with Index 1, even when the other is flagged current. Both -1 and an out-of-range 5
  // fall back to the flagged version. If none is flagged, the body's own DocRoot is loaded and the
  // current version is -1.
  struct Case { const char* what; const char* c1; const char* c2; int asked; int pages; int current; } cases[] = {
      {"current version wins", "false", "true", -1, 2, 1},
      {"asked version", "false", "true", 0, 1, 0},
      {"asked out of range", "true", "false", 5, 1, 0},
      {"none current", "false", "false", -1, 0, -1}};
  for (const auto& c : cases) {
    COFD_Package package;
    ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip(files(c.c1, c.c2))), 1));
    COFD_Document doc;
    ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), c.asked)) << c.what;
    EXPECT_EQ(c.pages, doc.GetPageCount()) << c.what;
    EXPECT_EQ(c.current, doc.GetCurrentVersion()) << c.what;
  }

  // A change with versions writes the current version's file list.
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip(files("true", "false"))), 1));
  COFD_Document doc;
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  // With version 1 current, the root path and the base folder both follow that version's DocRoot
  // and not the one in the body.
  EXPECT_EQ("Doc_0/V1/Document.xml", Str(package.GetDocRootPath(package.GetDocBody(0))));
  EXPECT_EQ("Doc_0/V1", Str(doc.GetDocBasePath()));
  doc.SetActions(new COFD_ActionArray());
  EXPECT_TRUE(doc.IsModified());
  doc.Save();
  EXPECT_FALSE(doc.IsModified());
  // The list is written to the folder of the version's document, Doc_0/V1, whereas it was read
  // from Doc_0/Version_1.xml.
  std::unique_ptr<ICA_XMLDoc> written(package.LoadXml("Doc_0/V1/Version_1.xml"));
  ASSERT_NE(nullptr, written);
  ICA_XMLNode* root = written->GetRoot();
  EXPECT_EQ(9, root->GetAttributeInt("ID"));
  EXPECT_EQ(1, root->GetAttributeInt("Index"));
  // The date depends on the day of the run, so just its length is checked.
  EXPECT_EQ(10u, Str(root->GetAttribute("CreationDate")).size());
  EXPECT_EQ("f1", Str(root->GetChild("FileList")->GetChild("File")->GetAttribute("ID")));
  EXPECT_EQ("Doc_0/V1/Document.xml", Str(root->GetChild("DocRoot")->GetText()));
}

// Without versions, the register is filled from the package's files under the document folder.
// Document.xml and Content.xml count, while OFD.xml and Other/x.xml lie outside Doc_0.
TEST_F(Document, FileRegisterWithoutVersions) {
  ASSERT_EQ(0, Load({{"OFD.xml", kOfd},
                     {"Doc_0/Document.xml", DocumentXml("")},
                     {"Doc_0/Pages/Page_0/Content.xml", "<p/>"},
                     {"Other/x.xml", "<x/>"}}));
  // This is a reference to the live map, so the later RegisterFile call shows up in it as a third
  // entry.
  const CCA_StrStrMap& reg = doc_->GetFileRegister();
  EXPECT_EQ(2, reg.GetCount());
  CCA_String id;
  // Nothing in the package gives this file an ID, so the register has to supply one; the test can
  // check its length but not its value.
  ASSERT_TRUE(reg.Lookup(CCA_String("Doc_0/Pages/Page_0/Content.xml"), id));
  EXPECT_EQ(36, id.GetLength());
  doc_->RegisterFile("Doc_0/Res/a.png", "abc");
  EXPECT_EQ(3, reg.GetCount());
}

TEST_F(Document, ModifiedAndSaveOrder) {
  ASSERT_EQ(0, Load({{"OFD.xml", kOfd},
                     {"Doc_0/Document.xml",
                      DocumentXml("<ofd:CommonData><ofd:MaxUnitID>4</ofd:MaxUnitID></ofd:CommonData>"
                                  "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>"
                                  "<ofd:Extensions>Ext.xml</ofd:Extensions>")},
                     {"Doc_0/Ext.xml", "<ofd:Extensions xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"}}));
  // Loading alone must not mark the document or the package as changed, or merely opening a file
  // would cause a rewrite.
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_FALSE(package_.IsModified());

  doc_->GetOrCreateVPreferences()->SetPageMode(2);
  EXPECT_TRUE(doc_->IsModified());
  // Extensions live in their own file. Save has to write the edited tree to Ext.xml, while
  // Document.xml keeps nothing but the file name.
  ASSERT_NE(nullptr, doc_->GetExtensions());
  OFD_AppendChild(doc_->GetExtensions()->GetRoot(), "Extension");
  doc_->Save();
  EXPECT_FALSE(doc_->IsModified());
  std::unique_ptr<ICA_XMLDoc> saved(package_.LoadXml("Doc_0/Document.xml"));
  ICA_XMLNode* root = saved->GetRoot();
  // Page modes are numbers in the interface but names in the XML: 2 is written as UseOutlines and
  // 3, further down, as UseThumbs.
  EXPECT_EQ("UseOutlines", Str(root->GetChild("VPreferences")->GetChild("PageMode")->GetText()));
  EXPECT_EQ("Ext.xml", Str(root->GetChild("Extensions")->GetText()));
  std::unique_ptr<ICA_XMLDoc> ext(package_.LoadXml("Doc_0/Ext.xml"));
  EXPECT_EQ(1, ext->GetRoot()->CountChildren("Extension"));

  // Destroying a changed document saves it.
  doc_->GetOrCreateVPreferences()->SetPageMode(3);
  // Only the document is dropped here. The package stays open, so what the destructor saved can be
  // read back.
  doc_.reset();
  std::unique_ptr<ICA_XMLDoc> after(package_.LoadXml("Doc_0/Document.xml"));
  EXPECT_EQ("UseThumbs", Str(after->GetRoot()->GetChild("VPreferences")->GetChild("PageMode")->GetText()));
  // The second change must update the existing element and not append another one.
  EXPECT_EQ(1, after->GetRoot()->CountChildren("VPreferences"));
}

TEST_F(Document, CommonDataBoxes) {
  ASSERT_EQ(0, Load({{"OFD.xml", kOfd},
                     {"Doc_0/Document.xml",
                      DocumentXml("<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>"
                                  "</ofd:PageArea><ofd:PublicRes>P.xml</ofd:PublicRes></ofd:CommonData>")}}));
  COFD_CommonData* common = doc_->GetCommonData();
  ASSERT_NE(nullptr, common);
  // Starts with values unlike the stored box, so a call that returned 1 without filling it would
  // be caught.
  CCA_RectF box(1, 1, 1, 1);
  EXPECT_EQ(1, common->GetPageAreaBox(9, &box));
  EXPECT_EQ(CCA_RectF(0, 0, 210, 297), box);
  CCA_RectF untouched(1, 2, 3, 4);
  // A box that is not present returns 0 and leaves the caller's rectangle as it was, so callers
  // can preset a default.
  EXPECT_EQ(0, common->GetPageAreaBox(4, &untouched));
  EXPECT_EQ(CCA_RectF(1, 2, 3, 4), untouched);
  // Setting a missing box adds it. The value 100.5 has an exact binary form, so a fraction can be
  // compared for equality after the round trip.
  common->SetPageAreaBox(4, CCA_RectF(10, 10, 100.5f, 200));
  EXPECT_EQ(1, common->GetPageAreaBox(4, &untouched));
  EXPECT_EQ(CCA_RectF(10, 10, 100.5f, 200), untouched);
  // The location is returned as listed even though the package has no P.xml. An index past the
  // end, or a kind with no entries, gives an empty string.
  EXPECT_EQ("P.xml", Str(common->GetPublicResLoc(0)));
  EXPECT_EQ("", Str(common->GetPublicResLoc(1)));
  EXPECT_EQ("", Str(common->GetDocumentResLoc(0)));
  EXPECT_EQ(0, doc_->GetResourceFileCount()) << "a resource file that is missing is not kept";
}

TEST_F(Document, ImageCache) {
  // The cache needs no loaded package, and a miss returns null.
  COFD_Document doc;
  EXPECT_EQ(nullptr, doc.FindCachedImage("Doc_0/Res/a.png"));
  // Several threads store and look up at once; each path ends with one
  // image.
  std::vector<std::thread> threads;
  // Four threads make 50 passes over ten paths. The offset t starts them on different paths, so
  // they overlap on the same names at shifting moments.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&doc, t] {
      for (int i = 0; i < 50; ++i) {
        CCA_String path;
        path.Format("Doc_0/Res/%d.png", (i + t) % 10);
        // The lookup and the store are two separate calls. Two threads can both miss the same path
        // and both store an image, so CacheImage has to cope with a path that is already cached.
        if (!doc.FindCachedImage(path)) {
          auto* dib = new CCA_Dib();
          dib->Create(2, 2, CA_DIB_RGB);
          doc.CacheImage(path, dib);
        }
      }
    });
  // The threads hold a reference to doc, so they must finish before the checks below and before
  // doc goes out of scope.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 10; ++i) {
    CCA_String path;
    path.Format("Doc_0/Res/%d.png", i);
    ASSERT_NE(nullptr, doc.FindCachedImage(path));
    // A width of 2, as passed to Create, shows that the cached image is still intact after the
    // competing stores.
    EXPECT_EQ(2, doc.FindCachedImage(path)->GetWidth());
  }
  doc.ClearImageCache();
  EXPECT_EQ(nullptr, doc.FindCachedImage("Doc_0/Res/1.png"));
}

}  // namespace
