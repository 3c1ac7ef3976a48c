/*
 * Checks the small records of an OFD document: its information, permissions, viewer preferences,
 * destinations, bookmarks and outlines. Tests either parse an XML fragment into a record or start
 * from a newly created package, change values through the record, and compare the resulting
 * elements by name, text and order. Several save and load again to show that values survive, and
 * that a second save replaces an element instead of adding another. Lookup tables drive the cases
 * where unknown, missing or out-of-range values must fall back to a default or be left out.
 */
#include <algorithm>

#include "ofd/cofd_dest.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_outlines.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_vpreferences.h"
#include "ofd/ofd_xml.h"
#include "ofd_package_util.h"

namespace {

using namespace ofdtest;

// Names keep document order, so comparing the lists checks the order of elements as well as their
// presence. A null node gives an empty list.
std::vector<std::string> ChildNames(ICA_XMLNode* node) {
  std::vector<std::string> names;
  for (int i = 0; node && i < node->GetChildCount(); ++i) names.push_back(Str(node->GetChild(i)->GetName()));
  return names;
}

std::string ChildText(ICA_XMLNode* node, const char* name) {
  ICA_XMLNode* child = node ? node->GetChild(name) : nullptr;
  return child ? Str(child->GetText()) : "<none>";
}

class Records : public PackageTest {};

TEST_F(Records, DocInfoMadeByGetDocInfo) {
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  COFD_Document doc;
  // LoadDocument returns 0 on success, and needs the body added just before.
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  COFD_DocInfo* info = doc.GetDocInfo();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(info, doc.GetDocInfo());
  ICA_XMLNode* element = package.GetDocBody(0)->GetChild(0);
  EXPECT_EQ(element, info->GetElement());
  // Asking for the information creates the element with a full set of empty children in a fixed
  // order; a repeated call returns the same object.
  EXPECT_EQ((std::vector<std::string>{"DocID", "Title", "Author", "Subject", "Abstract", "CreationDate", "ModDate",
                                      "DocUsage", "Cover", "Keywords", "Creator", "CreatorVersion", "CustomDatas"}),
            ChildNames(element));
  info->SetDocID(u"abc");
  info->SetCreationDate(u"2026-12-18");
  EXPECT_EQ(u"abc", std::u16string(info->GetDocID().GetCStr()));
  package.SaveOfdXml();
  std::unique_ptr<ICA_XMLDoc> saved(package.LoadXml("OFD.xml"));
  // Saving drops the children that are still empty, except CustomDatas, which stays even with no
  // entries. Just the two fields set above remain beside it.
  EXPECT_EQ((std::vector<std::string>{"DocID", "CreationDate", "CustomDatas"}),
            ChildNames(saved->GetRoot()->GetChild("DocBody")->GetChild("DocInfo")));

  // Setters of children that went away make them again; keywords replace.
  info->SetTitle(u"标题");
  CCA_ArrayTemplate<CCA_WString> words;
  words.Add(CCA_WString(u"a"));
  words.Add(CCA_WString(u"b"));
  info->SetKeywords(words);
  words.RemoveAll();
  words.Add(CCA_WString(u"c"));
  // The second list replaces the first instead of adding to it, so one Keyword with the text "c"
  // is left, not three.
  info->SetKeywords(words);
  EXPECT_EQ(u"标题", std::u16string(info->GetField("Title").GetCStr()));
  EXPECT_EQ(1, element->GetChild("Keywords")->CountChildren("Keyword"));
  EXPECT_EQ("c", ChildText(element->GetChild("Keywords"), "Keyword"));
}

// The steps build on each other in one list. Setting "k" twice updates its entry, so the count
// stays 1 and the text becomes v2, while "j" adds a second. An empty value leaves the old one in
// place, and an empty or null name adds nothing. The first entry is therefore "k" throughout.
TEST_F(Records, SetCustomData) {
  auto doc = ParseXml(std::string("<ofd:DocInfo xmlns:ofd=\"") + kNs + "\"/>");
  COFD_DocInfo info(doc->GetRoot());
  struct Step { const char16_t* name; const char16_t* value; int count; const char* firstValue; } steps[] = {
      {u"k", u"v1", 1, "v1"}, {u"k", u"v2", 1, "v2"}, {u"j", u"x", 2, "v2"},
      {u"k", u"", 2, "v2"},   {u"", u"y", 2, "v2"},   {nullptr, u"y", 2, "v2"}};
  for (const auto& s : steps) {
    info.SetCustomData(s.name, s.value);
    ICA_XMLNode* list = doc->GetRoot()->GetChild("CustomDatas");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(s.count, list->CountChildren("CustomData"));
    EXPECT_EQ(s.firstValue, Str(list->GetChild("CustomData")->GetText()));
    EXPECT_EQ("k", Str(list->GetChild("CustomData")->GetAttribute("Name")));
  }
}

TEST_F(Records, Permissions) {
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  COFD_Document doc;
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  // Reading does not create the record: it is null until GetOrCreatePermissions makes it, and
  // later calls return that same object.
  EXPECT_EQ(nullptr, doc.GetPermissions());
  COFD_Permissions* p = doc.GetOrCreatePermissions();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(p, doc.GetOrCreatePermissions());
  p->SetEdit(false);
  p->SetCopyText(true);
  p->SetPrint(false);
  // Changing a flag again updates the existing child, so Edit appears once and keeps its first
  // position.
  p->SetEdit(true);
  ICA_XMLNode* e = p->GetElement();
  EXPECT_EQ((std::vector<std::string>{"Edit", "CopyText", "Print"}), ChildNames(e));
  // Edit holds its value as text with a capital letter, while Print keeps its own in a lower-case
  // attribute.
  EXPECT_EQ("True", ChildText(e, "Edit"));
  EXPECT_EQ("false", Str(e->GetChild("Print")->GetAttribute("Printable")));
  EXPECT_TRUE(p->GetFlag("Edit"));
  EXPECT_FALSE(p->GetPrint());
  // Annot was never written, and a permission that is absent counts as granted.
  EXPECT_TRUE(p->GetFlag("Annot"));
}

// The tests of this suite run once per parameter with the same expected text, so numbers must be
// written with a dot each time.
OFD_LOCALE_SUITE(VPrefs);

// Each fragment is loaded and written out again. Missing or unknown layouts become OneColumn, and
// an unknown page mode is omitted. Hide flags accept "true" and "True", but "TRUE" reads as false.
// Names are matched by case: "fitpage" is not a known zoom mode, so ZoomMode is written as the
// zoom number, 1.500000 in the last case.
TEST_P(VPrefs, ReadAndWrite) {
  struct Case { const char* xml; std::vector<std::pair<std::string, std::string>> written; } cases[] = {
      {"<ofd:PageLayout>OneColumn</ofd:PageLayout>",
       {{"PageLayout", "OneColumn"}, {"TabDisplay", "FileName"}, {"HideToolbar", "False"}, {"HideMenubar", "False"},
        {"HideWindowUI", "False"}, {"ZoomMode", "0.000000"}, {"Zoom", "0.000000"}}},
      {"<ofd:PageLayout>Bogus</ofd:PageLayout><ofd:PageMode>Bogus</ofd:PageMode>",
       {{"PageLayout", "OneColumn"}, {"TabDisplay", "FileName"}, {"HideToolbar", "False"}, {"HideMenubar", "False"},
        {"HideWindowUI", "False"}, {"ZoomMode", "0.000000"}, {"Zoom", "0.000000"}}},
      {"<ofd:PageMode>UseBookmarks</ofd:PageMode><ofd:PageLayout>TwoColumnR</ofd:PageLayout>"
       "<ofd:TabDisplay>DocTitle</ofd:TabDisplay><ofd:HideToolbar>true</ofd:HideToolbar>"
       "<ofd:HideMenubar>TRUE</ofd:HideMenubar><ofd:HideWindowUI>True</ofd:HideWindowUI>"
       "<ofd:ZoomMode>FitRect</ofd:ZoomMode><ofd:Zoom>2.25</ofd:Zoom>",
       {{"PageMode", "UseBookmarks"}, {"PageLayout", "TwoColumnR"}, {"TabDisplay", "DocTitle"},
        {"HideToolbar", "True"}, {"HideMenubar", "False"}, {"HideWindowUI", "True"}, {"ZoomMode", "FitRect"},
        {"Zoom", "2.250000"}}},
      {"<ofd:TabDisplay>Other</ofd:TabDisplay><ofd:ZoomMode>fitpage</ofd:ZoomMode><ofd:Zoom>1.5</ofd:Zoom>",
       {{"PageLayout", "OneColumn"}, {"TabDisplay", "FileName"}, {"HideToolbar", "False"}, {"HideMenubar", "False"},
        {"HideWindowUI", "False"}, {"ZoomMode", "1.500000"}, {"Zoom", "1.500000"}}}};
  for (const auto& c : cases) {
    auto doc = ParseXml(std::string("<ofd:Document xmlns:ofd=\"") + kNs + "\"><ofd:VPreferences>" + c.xml +
                        "</ofd:VPreferences></ofd:Document>");
    ASSERT_NE(nullptr, doc);
    COFD_VPreferences prefs;
    prefs.Load(doc->GetRoot()->GetChild("VPreferences"));
    // Write takes the parent element and returns the preferences element it filled, so the checks
    // look at that one and not at the element that was loaded.
    ICA_XMLNode* written = prefs.Write(doc->GetRoot());
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < written->GetChildCount(); ++i)
      got.emplace_back(Str(written->GetChild(i)->GetName()), Str(written->GetChild(i)->GetText()));
    EXPECT_EQ(c.written, got) << c.xml;
  }

  COFD_VPreferences prefs;
  EXPECT_FALSE(prefs.m_modified);
  // Mode 0 means the zoom is given as a number, so both ZoomMode and Zoom are written as 1.500000.
  prefs.SetZoomMode(0);
  prefs.SetZoom(1.5f);
  EXPECT_TRUE(prefs.m_modified);
  auto doc = ParseXml(std::string("<ofd:Document xmlns:ofd=\"") + kNs + "\"/>");
  ICA_XMLNode* written = prefs.Write(doc->GetRoot());
  EXPECT_EQ("1.500000", ChildText(written, "ZoomMode"));
  EXPECT_EQ("1.500000", ChildText(written, "Zoom"));
  // Codes out of range are left out.
  prefs.SetPageLayout(9);
  prefs.SetTabDisplay(4);
  prefs.SetZoomMode(7);
  ICA_XMLNode* other = prefs.Write(doc->GetRoot());
  // The hide flags and Zoom don't depend on those codes and are still written. PageMode is absent
  // because it was never set.
  EXPECT_EQ((std::vector<std::string>{"HideToolbar", "HideMenubar", "HideWindowUI", "Zoom"}), ChildNames(other));
}

OFD_LOCALE_SUITE(Dests);

// The type codes 0 to 4 stand for XYZ, Fit, FitH, FitV and FitR. Names are matched by case, so
// "fit" falls back to 0, and a missing zoom reads as 1.
TEST_P(Dests, ReadAndWrite) {
  struct Read { const char* attrs; int type; unsigned pageID; float left, zoom; } reads[] = {
      {"", 0, 0, 0, 1},
      {"Type=\"fit\" PageID=\"4\" Left=\"2.5\"", 0, 4, 2.5f, 1},
      {"Type=\"Fit\" Zoom=\"0.5\"", 1, 0, 0, 0.5f},
      {"Type=\"FitH\"", 2, 0, 0, 1},
      {"Type=\"FitV\"", 3, 0, 0, 1},
      {"Type=\"FitR\"", 4, 0, 0, 1}};
  for (const auto& r : reads) {
    auto doc = ParseXml(std::string("<ofd:Dest xmlns:ofd=\"") + kNs + "\" " + r.attrs + "/>");
    COFD_Dest dest;
    dest.Load(doc->GetRoot());
    EXPECT_EQ(r.type, dest.m_type) << r.attrs;
    EXPECT_EQ(r.pageID, dest.m_pageID) << r.attrs;
    EXPECT_FLOAT_EQ(r.left, dest.m_left) << r.attrs;
    EXPECT_FLOAT_EQ(r.zoom, dest.m_zoom) << r.attrs;
    // With no document attached, a page ID can't be turned into an index, so the index stays -1
    // even for PageID 4.
    EXPECT_EQ(-1, dest.m_pageIndex);
  }

  // Type and PageID are written even when they are 0, and the unknown type 9 becomes XYZ. Values
  // that nearly equal the reader's defaults are left out: a left of 0.0005 counts as 0 and a zoom
  // of 1.0005 as 1, while 0.002 and 0.998 differ enough to be kept. A left of -5 is not written
  // either.
  struct Write { int type; float left, top, zoom; std::vector<std::pair<std::string, std::string>> attrs; } writes[] = {
      {0, 0.0005f, 0, 1.0005f, {{"Type", "XYZ"}, {"PageID", "0"}}},
      {1, 0.002f, 12.25f, 0.998f, {{"Type", "Fit"}, {"PageID", "0"}, {"Left", "0.002"}, {"Top", "12.25"}, {"Zoom", "0.998"}}},
      {9, 0, 0, 2, {{"Type", "XYZ"}, {"PageID", "0"}, {"Zoom", "2"}}},
      {4, -5, 0, 1, {{"Type", "FitR"}, {"PageID", "0"}}}};
  for (const auto& w : writes) {
    auto doc = ParseXml(std::string("<ofd:Bookmark xmlns:ofd=\"") + kNs + "\"/>");
    COFD_Dest dest;
    dest.m_type = w.type;
    dest.m_left = w.left;
    dest.m_top = w.top;
    dest.m_zoom = w.zoom;
    ICA_XMLNode* e = dest.Write(doc->GetRoot());
    std::vector<std::pair<std::string, std::string>> got;
    // Attributes are collected in their stored order, so the comparison also fixes the order in
    // which they are written.
    for (int i = 0; i < e->GetAttributeCount(); ++i) {
      CCA_String name;
      CCA_WString value;
      e->GetAttributeAt(i, name, value);
      got.emplace_back(Str(name), Str(CA_WideToUTF8(value)));
    }
    EXPECT_EQ(w.attrs, got) << w.type;
  }
}

TEST_F(Records, DestPagesAndBookmarks) {
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  COFD_Document doc;
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  doc.AddPage();
  doc.AddPage();
  auto xml = ParseXml(std::string("<ofd:Dest xmlns:ofd=\"") + kNs + "\" PageID=\"2\"/>");
  // Given a document, loading looks up the page by its ID: ID 2 belongs to the second page, hence
  // index 1.
  COFD_Dest read(&doc);
  read.Load(xml->GetRoot());
  EXPECT_EQ(1, read.m_pageIndex);

  COFD_Bookmarks* marks = doc.GetOrCreateBookmarks();
  auto* dest = new COFD_Dest(&doc);
  // Here the index alone is set; saving fills in the ID from it, the reverse of the lookup above.
  // The bookmarks keep this very object, which is why the ID can be read through dest after Save.
  dest->m_pageIndex = 1;
  marks->Add("second", dest);
  // A bookmark may have no destination. It still comes back from the reload with a destination
  // object, whose page ID is 0.
  marks->Add("empty", nullptr);
  EXPECT_TRUE(doc.IsModified());
  doc.Save();
  EXPECT_FALSE(marks->IsChanged());
  EXPECT_EQ(2u, dest->m_pageID);

  COFD_Document again;
  ASSERT_EQ(0, again.LoadDocument(&package, package.GetDocBody(0), -1));
  COFD_Bookmarks* loaded = again.GetBookmarks();
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(2, loaded->GetCount());
  EXPECT_EQ("second", Str(loaded->GetName(0)));
  EXPECT_EQ(1, loaded->GetDest(0)->m_pageIndex);
  EXPECT_EQ(0u, loaded->GetDest(1)->m_pageID);
  // A change to a single destination must reach the document through its bookmarks, or the next
  // save could miss it.
  loaded->GetDest(1)->m_modified = true;
  EXPECT_TRUE(again.IsModified());
  again.Save();
  std::unique_ptr<ICA_XMLDoc> saved(package.LoadXml("Doc_0/Document.xml"));
  // The document already held a Bookmarks element from the first save, so one element here shows
  // that it was replaced.
  EXPECT_EQ(1, saved->GetRoot()->CountChildren("Bookmarks"));
}

TEST_F(Records, Outlines) {
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip(
      {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
       {"Doc_0/Document.xml",
        DocumentXml("<ofd:Outlines><ofd:OutlineElem Title=\"a\"><ofd:Actions><ofd:Action>"
                    "<ofd:URI URI=\"http://x\"/></ofd:Action></ofd:Actions>"
                    "<ofd:OutlineElem Title=\"a1\"/></ofd:OutlineElem>"
                    "<ofd:OutlineElem Title=\"b\"/></ofd:Outlines>")}})), 1));
  COFD_Document doc;
  ASSERT_EQ(0, doc.LoadDocument(&package, package.GetDocBody(0), -1));
  COFD_Outlines* root = doc.GetOutlines();
  ASSERT_NE(nullptr, root);
  // The outline tree is built once, and both calls return the same root.
  EXPECT_EQ(root, doc.LoadOutlines());
  // Just direct children count: "a1" belongs to "a", and the Actions element inside "a" is not an
  // outline item.
  EXPECT_EQ(2, root->GetCount());
  auto* a = static_cast<COFD_OutlineItem*>(root->GetChild(0));
  ASSERT_NE(nullptr, a);
  // Items are kept after the first request, so asking again gives the same pointer.
  EXPECT_EQ(a, root->GetChild(0));
  EXPECT_EQ("a", Str(a->GetElement()->GetAttribute("Title")));
  ASSERT_NE(nullptr, a->GetActions());
  EXPECT_EQ(1, a->GetActions()->GetSize());
  EXPECT_EQ(1, a->GetCount());
  EXPECT_EQ(root, a->GetParent());
  EXPECT_EQ(&doc, a->GetDocument());
  // Indexes outside 0 to count - 1 give null.
  EXPECT_EQ(nullptr, root->GetChild(2));
  EXPECT_EQ(nullptr, root->GetChild(-1));

  // Titles are read back through the tree each time, so item positions and their elements are
  // checked together.
  auto titles = [&]() {
    std::vector<std::string> t;
    for (int i = 0; i < root->GetCount(); ++i) t.push_back(Str(root->GetChild(i)->GetElement()->GetAttribute("Title")));
    return t;
  };
  // The inserts run in order on one tree. An index equal to the count appends, as 2 does with two
  // items; a larger or negative one returns null and changes nothing. Index 1 then puts "n1"
  // between "a" and "b".
  struct Insert { int index; bool made; std::vector<std::string> titles; } inserts[] = {
      {3, false, {"a", "b"}}, {2, true, {"a", "b", "n2"}}, {1, true, {"a", "n1", "b", "n2"}}, {-1, false, {"a", "n1", "b", "n2"}}};
  for (const auto& ins : inserts) {
    COFD_Outlines* item = root->InsertChild(ins.index);
    EXPECT_EQ(ins.made, item != nullptr) << ins.index;
    if (item) item->GetElement()->SetAttribute("Title", ins.index == 1 ? "n1" : "n2");
    EXPECT_EQ(ins.titles, titles()) << ins.index;
  }
  // This takes out "n1", and the items behind it move up by one.
  root->RemoveItem(root->GetChild(1));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "n2"}), titles());
  COFD_Outlines* added = root->AddChild();
  added->GetElement()->SetAttribute("Title", "z");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "n2", "z"}), titles());
  // No item pointer obtained earlier is used after this call; only the root is.
  root->RemoveAll();
  EXPECT_EQ(0, root->GetCount());
  EXPECT_EQ(nullptr, root->GetChild(0));
}

}  // namespace
