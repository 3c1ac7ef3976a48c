// A package carrying every record kind, and elements of parts this model
// keeps without reading, goes through load and save with its XML intact.
#include "ofd/cofd_dest.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_outlines.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_vpreferences.h"
#include "ofd_package_util.h"

namespace {

using namespace ofdtest;

// This becomes PublicRes.xml. Colour space 2 is the one DefaultCS names in the document, so the
// two IDs have to change together.
const char* kRes = "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\"><ofd:ColorSpaces>"
                   "<ofd:ColorSpace ID=\"2\" Type=\"RGB\"/></ofd:ColorSpaces><ofd:Fonts>"
                   "<ofd:Font ID=\"3\" FontName=\"宋体\"/></ofd:Fonts></ofd:Res>";

// The order of the returned list matters: the test numbers its saved and original copies by
// position. Paths inside OFD.xml start at the package root, those inside Document.xml at Doc_0.
Files FixtureFiles() {
  // The escaped ampersand and the Chinese title check that escaping and UTF-8 survive the
  // serialiser.
  const std::string info =
      "<ofd:DocInfo><ofd:DocID>0123456789abcdef</ofd:DocID><ofd:Title>标题</ofd:Title><ofd:Author>A &amp; B</ofd:Author>"
      "<ofd:Subject>S</ofd:Subject><ofd:Abstract>Ab</ofd:Abstract><ofd:CreationDate>2026-01-02</ofd:CreationDate>"
      "<ofd:ModDate>2026-02-03</ofd:ModDate><ofd:DocUsage>Normal</ofd:DocUsage><ofd:Cover>c.png</ofd:Cover>"
      "<ofd:Keywords><ofd:Keyword>k1</ofd:Keyword><ofd:Keyword>k2</ofd:Keyword></ofd:Keywords>"
      "<ofd:Creator>C</ofd:Creator><ofd:CreatorVersion>1.0</ofd:CreatorVersion>"
      "<ofd:CustomDatas><ofd:CustomData Name=\"n\">v</ofd:CustomData></ofd:CustomDatas></ofd:DocInfo>";
  const std::string ofd = OfdXml(
      "<ofd:DocBody>" + info +
      "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot><ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>"
      "<ofd:Attachment>Doc_0/Attachs/Attachments.xml</ofd:Attachment></ofd:DocBody>");
  // The IDs used here and in PublicRes.xml run from 2 to 6, below MaxUnitID 40, so the next free
  // ID is 41. Pages 5 and 6 are the targets of the outline and the bookmark, and renumbering them
  // would break the page index checked later.
  const std::string document = DocumentXml(
      "<ofd:CommonData><ofd:MaxUnitID>40</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>"
      "<ofd:ApplicationBox>0 0 210 297</ofd:ApplicationBox></ofd:PageArea>"
      "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
      "<ofd:TemplatePage ID=\"4\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/><ofd:DefaultCS>2</ofd:DefaultCS></ofd:CommonData>"
      "<ofd:Pages><ofd:Page ID=\"5\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
      "<ofd:Page ID=\"6\" BaseLoc=\"Pages/Page_1/Content.xml\"/></ofd:Pages>"
      "<ofd:Outlines><ofd:OutlineElem Title=\"一\"><ofd:Actions><ofd:Action><ofd:Goto><ofd:Dest Type=\"XYZ\" "
      "PageID=\"5\" Left=\"1\" Top=\"2\"/></ofd:Goto></ofd:Action></ofd:Actions></ofd:OutlineElem></ofd:Outlines>"
      "<ofd:Permissions><ofd:Edit>True</ofd:Edit><ofd:Print Printable=\"true\"/></ofd:Permissions>"
      "<ofd:Actions><ofd:Action Event=\"DO\"><ofd:URI URI=\"http://example.com/\"/></ofd:Action>"
      "<ofd:Action Event=\"PO\"><ofd:Region><ofd:Area Start=\"0 0\"><ofd:Line Point1=\"5 5\"/></ofd:Area></ofd:Region>"
      "<ofd:Sound ResourceID=\"3\"/></ofd:Action></ofd:Actions>"
      "<ofd:VPreferences><ofd:PageMode>UseOutlines</ofd:PageMode><ofd:ZoomMode>FitPage</ofd:ZoomMode>"
      "</ofd:VPreferences>"
      "<ofd:Bookmarks><ofd:Bookmark Name=\"b\"><ofd:Dest Type=\"Fit\" PageID=\"6\"/></ofd:Bookmark></ofd:Bookmarks>"
      "<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>"
      "<ofd:Attachments>Attachs/Attachments.xml</ofd:Attachments>"
      "<ofd:CustomTags>Tags/CustomTag.xml</ofd:CustomTags><ofd:Extensions>Ext.xml</ofd:Extensions>");
  // Each XML part that OFD.xml and Document.xml point to has an entry. The last entry is no XML at
  // all: it stands for binary data that must come back byte for byte.
  return {{"OFD.xml", ofd},
          {"Doc_0/Document.xml", document},
          {"Doc_0/PublicRes.xml", kRes},
          {"Doc_0/DocumentRes.xml", "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Pages/Page_0/Content.xml", "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Pages/Page_1/Content.xml", "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Tpls/Tpl_0/Content.xml", "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Annots/Annotations.xml", "<ofd:Annotations xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Attachs/Attachments.xml", "<ofd:Attachments xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Tags/CustomTag.xml", "<ofd:CustomTags xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Signs/Signatures.xml", "<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\"/>"},
          {"Doc_0/Ext.xml", "<ofd:Extensions xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Extension/></ofd:Extensions>"},
          {"Doc_0/Res/image.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0')}};
}

class Fixture : public PackageTest {};

TEST_F(Fixture, EveryRecordLoadsAndSavesUnchanged) {
  const Files files = FixtureFiles();
  Put("fixture.ofd", files);
  {
    // The inner block ends the life of this package before the file is opened again, so the later
    // checks see only what reached the disk.
    COFD_Package package;
    ASSERT_EQ(OFD_OK, package.LoadFile(WPath("fixture.ofd").c_str(), nullptr, 0));
    // The caller owns the loaded document. It is declared after the package and therefore also
    // goes first when an assertion leaves the block early.
    std::unique_ptr<COFD_Document> doc(package.LoadDocument(0, -1));
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(2, doc->GetPageCount());
    EXPECT_EQ(2, doc->GetResourceFileCount());
    ASSERT_NE(nullptr, doc->GetDocInfo());
    EXPECT_EQ(u"0123456789abcdef", std::u16string(doc->GetDocInfo()->GetDocID().GetCStr()));
    ASSERT_NE(nullptr, doc->GetPermissions());
    EXPECT_TRUE(doc->GetPermissions()->GetFlag("Edit", false));
    ASSERT_NE(nullptr, doc->GetVPreferences());
    // The words are stored as numbers: both UseOutlines and FitPage map to 2.
    EXPECT_EQ(2, doc->GetVPreferences()->m_pageMode);
    EXPECT_EQ(2, doc->GetVPreferences()->m_zoomMode);
    ASSERT_NE(nullptr, doc->GetBookmarks());
    // The bookmark names PageID 6, which is the second page, so its index is 1.
    EXPECT_EQ(1, doc->GetBookmarks()->GetDest(0)->m_pageIndex);
    ASSERT_NE(nullptr, doc->GetOutlines());
    EXPECT_EQ(1, doc->GetOutlines()->GetCount());
    ASSERT_NE(nullptr, doc->GetActions());
    EXPECT_EQ(2, doc->GetActions()->GetSize());
    // Index 1 is the "PO" action. Its region has the start point 0 0 and a line to 5 5, which
    // makes two points.
    EXPECT_EQ(2, (*doc->GetActions())[1]->m_region.GetPointCount());
    ASSERT_NE(nullptr, doc->GetExtensions());
    EXPECT_EQ(41u, doc->PeekNextUnitID());
    // Loading and all the getters above must leave the document unmodified. This has to be checked
    // before the flags are set by hand.
    EXPECT_FALSE(doc->IsModified());
    // Everything is written again, so the XML goes through the model's
    // serialiser.
    package.GetOfdXml()->SetModified(true);
    doc->GetXmlDoc()->SetModified(true);
    doc->GetExtensions()->SetModified(true);
    // The document's parts go into the package first, and package.Save then writes the file. The
    // document is already released by that time, so the package must not need it for writing.
    doc->Save();
    doc.reset();
    ASSERT_EQ(1, package.Save());
  }
  COFD_Package saved;
  ASSERT_EQ(OFD_OK, saved.LoadFile(WPath("fixture.ofd").c_str(), nullptr, 0));
  for (const auto& f : files) {
    // The difference of addresses gives the index of the entry, which works only while f is a
    // reference into files.
    const std::string name = "saved_" + std::to_string(&f - &files[0]);
    WriteFile(Path(name), FileText(saved, f.first.c_str()));
    // substr(6) cuts off "saved_", so saved_3 is paired with orig_3, the names the script expects.
    WriteFile(Path("orig_" + name.substr(6)), f.second);
  }
  CCA_ArrayTemplate<CCA_String> listed;
  saved.ListFiles("", listed);
  // Thirteen entries are packed and twelve are expected in the listing, so an entry added to the
  // fixture raises both numbers by one.
  EXPECT_EQ(static_cast<int>(files.size()) - 1, listed.GetSize());
  // Canonical XML of every XML file equal, text between elements aside;
  // MaxUnitID now holds the next free ID.
  std::string script =
      "import xml.etree.ElementTree as ET, sys\n"
      "for i in range(" + std::to_string(files.size()) + "):\n"
      "  a = open('orig_%d' % i, 'rb').read()\n"
      "  b = open('saved_%d' % i, 'rb').read()\n"
      "  if not a.lstrip().startswith(b'<'):\n"
      "    assert a == b, i\n"
      "    continue\n"
      "  a = a.replace(b'<ofd:MaxUnitID>40<', b'<ofd:MaxUnitID>41<')\n"
      "  ca = ET.canonicalize(a.decode('utf-8'), strip_text=True)\n"
      "  cb = ET.canonicalize(b.decode('utf-8'), strip_text=True)\n"
      "  if ca != cb:\n"
      "    sys.stderr.write('%d\\n%s\\n%s\\n' % (i, ca, cb)); sys.exit(1)\n";
  // The script replaces MaxUnitID 40 by 41 in the original and compares canonical forms, so
  // attribute order and quoting do not matter. Files that do not begin with "<" are compared as
  // raw bytes. A difference ends it with a nonzero status, either through the assert or through
  // sys.exit, and for XML it prints both texts.
  WriteFile(Path("compare.py"), script);
  // The script opens its files by bare name, so it has to run inside the test folder.
  // ET.canonicalize needs Python 3.8 or later.
  const std::string command = "cd '" + dir_ + "' && /usr/bin/python3 compare.py";
  // Any nonzero status fails the test, which includes a missing interpreter.
  EXPECT_EQ(0, std::system(command.c_str()));
}

}  // namespace
