// Attachments, annotations and signatures of a document, through the model
// on packages built in the test.
#include <memory>
#include <string>

#include "ofd/cofd_annot.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_attachments.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_forms.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_signatures.h"
#include "ofd/ofd_xml.h"
#include "ofd_package_util.h"

namespace {

using namespace ofdtest;

std::string Ns() { return std::string(" xmlns:ofd=\"") + kNs + "\""; }

// MaxUnitID 20 makes 21 the next unit ID, which the attachment and link tests expect for their
// first new object. Page IDs start at 1 while page indexes start at 0, so LoadPage(1) gives the
// page with ID 2.
const char* kPages =
    "<ofd:CommonData><ofd:MaxUnitID>20</ofd:MaxUnitID></ofd:CommonData>"
    "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
    "<ofd:Page ID=\"2\" BaseLoc=\"Pages/Page_1/Content.xml\"/></ofd:Pages>";

std::string Content() { return "<ofd:Page" + Ns() + "><ofd:Content/></ofd:Page>"; }

// A document of two pages plus the extra files; docBodyExtra goes into the
// DocBody, documentExtra into Document.xml.
Files Package(const std::string& documentExtra, const std::string& docBodyExtra = "", const Files& extra = {}) {
  // The four fixed files take positions 0 to 3 and the extra ones follow in the order given. Tests
  // that pick a file by position, such as broken[5] or files.back(), depend on this.
  Files files = {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml", docBodyExtra))},
                 {"Doc_0/Document.xml", DocumentXml(kPages + documentExtra)},
                 {"Doc_0/Pages/Page_0/Content.xml", Content()},
                 {"Doc_0/Pages/Page_1/Content.xml", Content()}};
  files.insert(files.end(), extra.begin(), extra.end());
  return files;
}

// Whether orig_<i> and saved_<i> in dir hold the same canonical XML (or the
// same bytes, for files that are not XML), for i below n.
bool CanonicalEqual(const std::string& dir, int n) {
  // Canonical XML puts attributes in a fixed order, and strip_text drops the blanks around text,
  // so indentation and attribute order do not count. An attribute added or left out does, even
  // when it holds a default. The script prints both forms of the first pair that differs and exits
  // with 1; for other files the assert fails instead.
  const std::string script =
      "import xml.etree.ElementTree as ET, sys\n"
      "for i in range(" + std::to_string(n) + "):\n"
      "  a = open('orig_%d' % i, 'rb').read()\n"
      "  b = open('saved_%d' % i, 'rb').read()\n"
      "  if not a.lstrip().startswith(b'<'):\n"
      "    assert a == b, i\n"
      "    continue\n"
      "  ca = ET.canonicalize(a.decode('utf-8'), strip_text=True)\n"
      "  cb = ET.canonicalize(b.decode('utf-8'), strip_text=True)\n"
      "  if ca != cb:\n"
      "    sys.stderr.write('%d\\n%s\\n%s\\n' % (i, ca, cb)); sys.exit(1)\n";
  return Python(dir, script);
}

class DocumentParts : public PackageTest {
 protected:
  // The old document goes before the package it was loaded from. The returned pointer belongs to
  // the fixture and ends with the next Load or Reload, so a test that goes on must take the new
  // one. The checks are EXPECT because ASSERT needs a function returning void.
  COFD_Document* Load(const Files& files) {
    doc_.reset();
    package_.reset(new COFD_Package());
    EXPECT_EQ(OFD_OK, package_->Open(MemoryReader(MakeZip(files)), 1));
    doc_.reset(new COFD_Document());
    EXPECT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
    return doc_.get();
  }
  // Saves the document into the package and loads it again from the
  // package's own files.
  COFD_Document* Reload() {
    // Save puts the changed files into the open package, and the new document reads them from
    // there, so no archive is written in between. Lists, pages and annotations taken from the old
    // document are gone afterwards.
    doc_->Save();
    doc_.reset(new COFD_Document());
    EXPECT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
    return doc_.get();
  }
  std::string File(const char* path) { return FileText(*package_, path); }
  // Same order as in Load: the document first, then its package, and the base class last.
  void TearDown() override {
    doc_.reset();
    package_.reset();
    PackageTest::TearDown();
  }
  // Declared before doc_, so that members destroyed in reverse order also drop the document first.
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> doc_;
};

// An annotation as written into a PageAnnot root, without the
// indentation between elements.
std::string WrittenXml(COFD_Annot* annot) {
  // The namespace is declared on this root, so the annotation inside is written without its own
  // xmlns and can be compared with the short texts in the tables. Seals are written as StampAnnot,
  // other types as Annot.
  std::unique_ptr<ICA_XMLDoc> doc(OFD_CreateXmlDoc("PageAnnot"));
  if (annot->GetType() == OFD_ANNOT_SEAL)
    annot->ToStampAnnotXml(doc->GetRoot());
  else
    annot->ToAnnotXml(doc->GetRoot());
  std::string text = XmlText(doc.get()), out;
  // A line break is dropped together with the spaces after it, which removes the indentation. A
  // break inside an element's text would be dropped as well, so the cases hold none.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// ---- Attachments ----------------------------------------------------------------

TEST_F(DocumentParts, AttachmentsNamedApartAndRelative) {
  // Covers the life of a list the document did not have: null at first, made on request, and open
  // for additions once Load has run. Two files with the same name and extension must not overwrite
  // each other, so the second gets the suffix 000001. The Name attribute stays "report" for both.
  // FileLoc is relative to Doc_0, while File takes the full package path.
  COFD_Document* doc = Load(Package(""));
  ASSERT_EQ(nullptr, doc->GetAttachments());
  COFD_Attachments* list = doc->GetOrCreateAttachments();
  ASSERT_TRUE(list);
  EXPECT_EQ(nullptr, list->AddAttachment()) << "not loaded yet";
  ASSERT_EQ(1, list->Load());
  const std::string body = "%PDF-1.4 body";
  for (int i = 0; i < 2; ++i) {
    COFD_Attachment* a = list->AddAttachment();
    ASSERT_TRUE(a);
    a->GetElement()->SetAttribute("Name", "report");
    std::unique_ptr<ICA_StreamReader> r(MemoryReader(body));
    a->SetFile(doc, "report", "pdf", r.get());
  }
  EXPECT_EQ("Attachments/report.pdf", Str(list->GetAt(0)->GetFileLoc()));
  EXPECT_EQ("Attachments/report000001.pdf", Str(list->GetAt(1)->GetFileLoc()));
  // The highest unit ID in the document was 20, so the first attachment gets 21.
  EXPECT_EQ(21, list->GetAt(0)->GetElement()->GetAttributeInt("ID"));
  EXPECT_EQ(body, File("Doc_0/Attachments/report000001.pdf"));
  // A name taken from a converted document stays inside the folder.
  COFD_Attachment* outside = list->AddAttachment();
  std::unique_ptr<ICA_StreamReader> r(MemoryReader("x"));
  // Separators in the name and in the extension become "_" while the dots stay, which leaves one
  // file name directly under Attachments.
  outside->SetFile(doc, "../../OFD", "x/ml", r.get());
  EXPECT_EQ("Attachments/.._.._OFD.x_ml", Str(outside->GetFileLoc()));
  EXPECT_NE("x", File("OFD.xml"));
  // Removes the third attachment again, so the reloaded list is expected to hold the two reports.
  list->RemoveAt(2);
  doc = Reload();
  ASSERT_TRUE(doc->GetAttachments());
  EXPECT_EQ(2, doc->GetAttachments()->GetCount());
  EXPECT_NE(std::string::npos, File("Doc_0/Document.xml").find("<ofd:Attachments>Attachments.xml</ofd:Attachments>"));
}

// The same list file lies at Doc_0/Attachments.xml in each case; what varies is how it is referred
// to. "Doc_0/Attachments.xml" taken relative to the document would be Doc_0/Doc_0/Attachments.xml,
// which does not exist, so it has to be tried as a package path too. The DocBody's element is
// named Attachment, without the s.
TEST_F(DocumentParts, AttachmentListReferences) {
  const std::string list = "<ofd:Attachments" + Ns() +
                           "><ofd:Attachment ID=\"3\" Name=\"a\"><ofd:FileLoc>Attachments/a.txt</ofd:FileLoc>"
                           "</ofd:Attachment></ofd:Attachments>";
  struct Case {
    const char* what;
    std::string document, docBody;
    int count;
  } cases[] = {
      {"relative to the document", "<ofd:Attachments>Attachments.xml</ofd:Attachments>", "", 1},
      {"only as a package path", "<ofd:Attachments>Doc_0/Attachments.xml</ofd:Attachments>", "", 1},
      {"from the DocBody", "", "<ofd:Attachment>Attachments.xml</ofd:Attachment>", 1},
      {"missing file", "<ofd:Attachments>None.xml</ofd:Attachments>", "", -1},
  };
  for (const Case& c : cases) {
    COFD_Document* doc = Load(Package(c.document, c.docBody, {{"Doc_0/Attachments.xml", list}}));
    COFD_Attachments* attachments = doc->GetAttachments();
    ASSERT_TRUE(attachments) << c.what;
    // A count of -1 stands for a failed Load. The list object must exist even then, since the
    // document does refer to one.
    EXPECT_EQ(c.count, attachments->Load() ? attachments->GetCount() : -1) << c.what;
  }
}

// Removing the last entry must take away the file, the element in Document.xml and, after loading
// again, the list object. The search for "Attachments" matches the element name as well as the
// file name in its text, so neither may be left.
TEST_F(DocumentParts, EmptiedAttachmentListLeavesNoFileOrElement) {
  const std::string list = "<ofd:Attachments" + Ns() + "><ofd:Attachment ID=\"3\"/></ofd:Attachments>";
  COFD_Document* doc =
      Load(Package("<ofd:Attachments>Attachments.xml</ofd:Attachments>", "", {{"Doc_0/Attachments.xml", list}}));
  ASSERT_EQ(1, doc->GetAttachments()->GetCount());
  doc->GetAttachments()->RemoveAt(0);
  doc = Reload();
  EXPECT_EQ("<missing>", File("Doc_0/Attachments.xml"));
  EXPECT_EQ(std::string::npos, File("Doc_0/Document.xml").find("Attachments"));
  EXPECT_EQ(nullptr, doc->GetAttachments());
}

// ---- Annotations ----------------------------------------------------------------

std::string AnnotationFiles(const std::string& annots) {
  return "<ofd:PageAnnot" + Ns() + ">" + annots + "</ofd:PageAnnot>";
}

// One index entry for page 1 that names its list by FileLoc. The location is resolved against the
// index's folder, so "Pages/Page_0/Annotation.xml" is the file under Doc_0.
Files AnnotPackage(const std::string& annots) {
  return Package("<ofd:Annotations>Annotations.xml</ofd:Annotations>", "",
                 {{"Doc_0/Annotations.xml", "<ofd:Annotations" + Ns() +
                                                "><ofd:Page PageID=\"1\"><ofd:FileLoc>Pages/Page_0/Annotation.xml"
                                                "</ofd:FileLoc></ofd:Page></ofd:Annotations>"},
                  {"Doc_0/Pages/Page_0/Annotation.xml", AnnotationFiles(annots)}});
}

// Each case is read from a package and written out alone. Type names are matched by case, and an
// unknown one such as "link" keeps its text on output; a missing one is written as "UnKnown".
// "Seal" counts as unknown here because seals come from StampAnnot elements. ID and Subtype are
// written even when absent on input, the flags when they differ from their defaults. Vertices
// given as an attribute replace the parameter of that name and are written as the last parameter.
TEST_F(DocumentParts, AnnotReadAndWrittenBack) {
  struct Case {
    const char* what;
    std::string in;
    int type;
    std::string out;
  } cases[] = {
      {"bare link", "<ofd:Annot Type=\"Link\"/>", OFD_ANNOT_LINK,
       "<ofd:Annot Type=\"Link\" ID=\"0\" Subtype=\"None\"/>"},
      {"lower-case link kept", "<ofd:Annot Type=\"link\" ID=\"4\"/>", OFD_ANNOT_UNKNOWN,
       "<ofd:Annot Type=\"link\" ID=\"4\" Subtype=\"None\"/>"},
      {"no type", "<ofd:Annot ID=\"4\"/>", OFD_ANNOT_UNKNOWN, "<ofd:Annot Type=\"UnKnown\" ID=\"4\" Subtype=\"None\"/>"},
      {"Seal in an Annot", "<ofd:Annot Type=\"Seal\"/>", OFD_ANNOT_UNKNOWN,
       "<ofd:Annot Type=\"Seal\" ID=\"0\" Subtype=\"None\"/>"},
      {"signature pen", "<ofd:Annot Type=\"Signaturepen\"/>", OFD_ANNOT_SIGNATUREPEN,
       "<ofd:Annot Type=\"Signaturepen\" ID=\"0\" Subtype=\"None\"/>"},
      {"flags and texts",
       "<ofd:Annot Type=\"Path\" ID=\"7\" Creator=\"me\" LastModDate=\"2024-01-02\" Visible=\"false\" "
       "Print=\"false\" NoZoom=\"true\" NoRotate=\"true\" ReadOnly=\"false\" Subtype=\"Ink\">"
       "<ofd:Remark>note</ofd:Remark></ofd:Annot>",
       OFD_ANNOT_PATH,
       "<ofd:Annot Type=\"Path\" ID=\"7\" Creator=\"me\" LastModDate=\"2024-01-02\" Visible=\"false\" "
       "Print=\"false\" NoZoom=\"true\" NoRotate=\"true\" ReadOnly=\"false\" Subtype=\"Ink\">"
       "<ofd:Remark>note</ofd:Remark></ofd:Annot>"},
      {"references in order",
       "<ofd:Annot Type=\"Stamp\"><ofd:AnnoReference ObjectRef=\"5\"/><ofd:AnnoReference ObjectRef=\"7\"/>"
       "</ofd:Annot>",
       OFD_ANNOT_STAMP,
       "<ofd:Annot Type=\"Stamp\" ID=\"0\" Subtype=\"None\"><ofd:AnnoReference ObjectRef=\"5\"/>"
       "<ofd:AnnoReference ObjectRef=\"7\"/></ofd:Annot>"},
      {"vertices attribute wins",
       "<ofd:Annot Type=\"Highlight\" Vertices=\"1 2 3 4\"><ofd:Parameters>"
       "<ofd:Parameter Name=\"Vertices\">9 9</ofd:Parameter><ofd:Parameter Name=\"k\">v</ofd:Parameter>"
       "</ofd:Parameters></ofd:Annot>",
       OFD_ANNOT_HIGHLIGHT,
       "<ofd:Annot Type=\"Highlight\" ID=\"0\"><ofd:Parameters><ofd:Parameter Name=\"k\">v</ofd:Parameter>"
       "<ofd:Parameter Name=\"Vertices\">1 2 3 4</ofd:Parameter></ofd:Parameters></ofd:Annot>"},
      {"box without appearance", "<ofd:Annot Type=\"Link\" Boundary=\"1 2 3 4\"/>", OFD_ANNOT_LINK,
       "<ofd:Annot Type=\"Link\" ID=\"0\" Subtype=\"None\" Boundary=\"1 2 3 4\"/>"},
  };
  for (const Case& c : cases) {
    COFD_Document* doc = Load(AnnotPackage(c.in));
    ASSERT_TRUE(doc->GetAnnotations()) << c.what;
    COFD_PageAnnots* page = doc->GetAnnotations()->GetPageAnnots(1);
    // Stops before GetAt(0) when the page list is missing or does not hold exactly one annotation.
    ASSERT_TRUE(page && page->GetCount() == 1) << c.what;
    COFD_Annot* annot = page->GetAt(0);
    EXPECT_EQ(c.type, annot->GetType()) << c.what;
    std::string written = WrittenXml(annot);
    if (c.type == OFD_ANNOT_HIGHLIGHT) {
      // Subtype goes after the parameters in attribute order; compare
      // without it.
      const std::string sub = " Subtype=\"None\"";
      // When Subtype is missing from the output, find gives npos and erase throws, which fails the
      // test as well.
      written.erase(written.find(sub), sub.size());
    }
    // The expected text is searched for, not compared whole, since the PageAnnot root surrounds
    // it.
    EXPECT_NE(std::string::npos, written.find(c.out)) << c.what << "\n" << written;
  }
}

// These are the defaults that decide which flags are written: Visible, Print and ReadOnly start as
// true, NoZoom and NoRotate as false. A link without any attribute therefore shows none of the
// five in the case "bare link" above.
TEST_F(DocumentParts, BareLinkDefaults) {
  COFD_Document* doc = Load(AnnotPackage("<ofd:Annot Type=\"Link\"/>"));
  COFD_Annot* annot = doc->GetAnnotations()->GetPageAnnots(1)->GetAt(0);
  EXPECT_TRUE(annot->m_Visible);
  EXPECT_TRUE(annot->m_Print);
  EXPECT_TRUE(annot->m_ReadOnly);
  EXPECT_FALSE(annot->m_NoZoom);
  EXPECT_FALSE(annot->m_NoRotate);
  EXPECT_EQ("None", Str(annot->GetSubtype()));
  EXPECT_EQ(0, annot->GetPageRefs().GetSize());
}

// The first annotation has a box on its Appearance, the second just on the Annot itself. A box is
// given as x, y, width and height, so "1 2 30 40" has a width of 30 and does not end at 30. The
// Appearance of the second has no Boundary, which must not hide the 5 5 1 1 outside it.
TEST_F(DocumentParts, HighlightAppearanceBlends) {
  COFD_Document* doc = Load(AnnotPackage(
      "<ofd:Annot Type=\"Highlight\"><ofd:Appearance Boundary=\"1 2 30 40\"><ofd:PathObject ID=\"9\" "
      "Boundary=\"0 0 30 40\"><ofd:AbbreviatedData>M 0 0 L 30 40</ofd:AbbreviatedData></ofd:PathObject>"
      "</ofd:Appearance></ofd:Annot><ofd:Annot Type=\"Link\" Boundary=\"5 5 1 1\"><ofd:Appearance/></ofd:Annot>"));
  COFD_PageAnnots* page = doc->GetAnnotations()->GetPageAnnots(1);
  ASSERT_EQ(2, page->GetCount());
  ASSERT_TRUE(page->GetAt(0)->GetAppearance());
  // The same value is expected of a seal's image in SealFromStampAnnot.
  EXPECT_EQ(18, page->GetAt(0)->GetAppearance()->GetBlendMode());
  EXPECT_EQ(30.0f, page->GetAt(0)->GetBoundary().Width());
  EXPECT_EQ(5.0f, page->GetAt(1)->GetBoundary().left) << "an empty appearance box falls back to the Annot's";
}

// A seal becomes an annotation whose appearance holds one image. In the older form the ID, box and
// clip come from the inner Stamp, so 8 wins over the outer 1, while PageRef still comes from the
// outside. Both forms are written back as attributes of StampAnnot, with the clip in its original
// units.
TEST_F(DocumentParts, SealFromStampAnnot) {
  struct Case {
    const char* what;
    std::string xml;
    int id;
    bool clipped;
  } cases[] = {
      {"attributes", "<ofd:StampAnnot" + Ns() + " PageRef=\"2\" ID=\"8\" Boundary=\"10 10 50 40\" Clip=\"5 5 20 10\"/>",
       8, true},
      {"older Stamp child", "<ofd:StampAnnot" + Ns() + " PageRef=\"2\" ID=\"1\" Boundary=\"0 0 1 1\">"
       "<ofd:Stamp ID=\"8\" Boundary=\"10 10 50 40\" Clip=\"5 5 20 10\"/></ofd:StampAnnot>", 8, true},
      {"no clip", "<ofd:StampAnnot" + Ns() + " PageRef=\"2\" ID=\"8\" Boundary=\"10 10 50 40\"/>", 8, false},
  };
  COFD_Document* doc = Load(Package(""));
  for (const Case& c : cases) {
    std::unique_ptr<ICA_XMLDoc> xml = ParseXml(c.xml);
    std::unique_ptr<COFD_Annot> seal(
        COFD_Annot::CreateFromStampAnnot(doc, "Doc_0/Signs/Sign_0/Seal.esl", "Doc_0/Signs/Sign_0/SignedValue.dat",
                                         xml->GetRoot()));
    EXPECT_EQ(OFD_ANNOT_SEAL, seal->GetType()) << c.what;
    EXPECT_EQ(c.id, seal->GetID()) << c.what;
    ASSERT_EQ(1, seal->GetPageRefs().GetSize());
    EXPECT_EQ(2, seal->GetPageRefs()[0]);
    ASSERT_TRUE(seal->GetAppearance() && seal->GetAppearance()->GetObjectCount() == 1) << c.what;
    auto* image = static_cast<COFD_ImageObject*>(seal->GetAppearance()->GetObjectAt(0));
    EXPECT_EQ(18, image->GetBlendMode());
    // The image lies in the annotation's own coordinates, so the box starts at 0 0 and keeps its
    // size: "10 10 50 40" becomes 0 0 50 40.
    const CCA_RectF& box = image->m_Boundary;
    EXPECT_EQ(0.0f, box.left);
    EXPECT_EQ(0.0f, box.top);
    EXPECT_EQ(50.0f, box.right);
    EXPECT_EQ(40.0f, box.bottom);
    // The matrix stretches a unit square to the size of the box, 50 wide and 40 high.
    EXPECT_EQ(50.0f, image->m_CTM.a);
    EXPECT_EQ(40.0f, image->m_CTM.d);
    ASSERT_TRUE(image->GetResource());
    // The format is the extension of the seal file that was passed in.
    EXPECT_EQ("esl", Str(image->GetResource()->GetFormat()));
    EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(image->GetResource()->GetMediaFile()));
    EXPECT_EQ("Doc_0/Signs/Sign_0/SignedValue.dat", Str(image->GetResource()->GetSignedValueFile()));
    EXPECT_EQ(c.clipped, image->GetClips() != nullptr) << c.what;
    if (c.clipped) {
      COFD_PathObject* path = image->GetClips()->GetClip(0)->GetArea(0)->GetPath();
      ASSERT_TRUE(path);
      // The clip is given as shares of the 50 by 40 box. For "5 5 20 10", left is 5/50 = 0.1, top
      // 5/40 = 0.125, right (5+20)/50 = 0.5 and bottom (5+10)/40 = 0.375.
      EXPECT_FLOAT_EQ(0.1f, path->m_Boundary.left);
      EXPECT_FLOAT_EQ(0.125f, path->m_Boundary.top);
      EXPECT_FLOAT_EQ(0.5f, path->m_Boundary.right);
      EXPECT_FLOAT_EQ(0.375f, path->m_Boundary.bottom);
      EXPECT_TRUE(path->m_Fill && path->m_Stroke);
    }
    const std::string written = WrittenXml(seal.get());
    EXPECT_NE(std::string::npos, written.find(std::string("<ofd:StampAnnot PageRef=\"2\" ID=\"8\" Boundary=\"10 10 50 40\"") +
                                              (c.clipped ? " Clip=\"5 5 20 10\"/>" : "/>")))
        << c.what << written;
  }
}

// Starts from a document without annotations and expects both the index and the page's file to
// appear on saving. AddPage takes the page ID, and the new file goes beside that page's content:
// ID 2 has its content in Pages/Page_1, so the list does not land in Page_0.
TEST_F(DocumentParts, AddPageMakesIndexAndPageFile) {
  COFD_Document* doc = Load(Package(""));
  ASSERT_EQ(nullptr, doc->GetAnnotations());
  COFD_Annotations* annotations = doc->CreateAnnotations();
  ASSERT_TRUE(annotations);
  COFD_PageAnnots* page = annotations->AddPage(2);
  ASSERT_TRUE(page);
  EXPECT_EQ("Doc_0/Pages/Page_1/Annotation.xml", Str(page->GetPath()));
  page->AddAnnot(COFD_Annot::CreateLink(doc));
  doc = Reload();
  // The index holds the location relative to its own folder, while GetPath above gave it from the
  // package root.
  EXPECT_NE(std::string::npos, File("Doc_0/Annotations.xml").find("<ofd:FileLoc>Pages/Page_1/Annotation.xml</ofd:FileLoc>"));
  EXPECT_NE(std::string::npos, File("Doc_0/Pages/Page_1/Annotation.xml").find("<ofd:Annot Type=\"Link\" ID=\"21\""));
  // The file register lists files by full package path, so the new list is looked for in that
  // form. GetNextPair moves pos on, and the walk ends when it becomes null.
  bool registered = false;
  CA_POSITION pos = doc->GetFileRegister().GetFirstPosition();
  ASSERT_TRUE(doc->GetAnnotations());
  ASSERT_TRUE(doc->GetAnnotations()->GetPageAnnots(2));
  EXPECT_EQ(1, doc->GetAnnotations()->GetPageAnnots(2)->GetCount());
  while (pos) {
    CCA_String path, id;
    doc->GetFileRegister().GetNextPair(pos, path, id);
    if (path == "Doc_0/Pages/Page_1/Annotation.xml") registered = true;
  }
  EXPECT_TRUE(registered);
}

// Two places for a page's annotations besides a file named in the index: the annotations may stand
// in the index entry itself, or the page may name its file through AnnotLoc when there is no
// index.
TEST_F(DocumentParts, InlineAndAnnotLocLists) {
  Files files = Package("<ofd:Annotations>Annotations.xml</ofd:Annotations>", "",
                        {{"Doc_0/Annotations.xml", "<ofd:Annotations" + Ns() +
                                                       "><ofd:Page PageID=\"1\"><ofd:Annot Type=\"Link\" ID=\"3\"/>"
                                                       "</ofd:Page></ofd:Annotations>"}});
  COFD_Document* doc = Load(files);
  ASSERT_TRUE(doc->GetAnnotations()->GetPageAnnots(1));
  EXPECT_EQ(3, doc->GetAnnotations()->GetPageAnnots(1)->GetAt(0)->GetID());
  doc->GetAnnotations()->GetPageAnnots(1)->GetAt(0)->SetID(4);
  // The list is marked as modified so that Save writes it back; as it has no file of its own, the
  // change has to end up in the index.
  doc->GetAnnotations()->GetPageAnnots(1)->SetModified();
  doc = Reload();
  EXPECT_EQ(4, doc->GetAnnotations()->GetPageAnnots(1)->GetAt(0)->GetID()) << "inline changes saved";

  // No index: a page's AnnotLoc names its file.
  files = {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
           {"Doc_0/Document.xml",
            DocumentXml("<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\" "
                        "AnnotLoc=\"Pages/Page_0/A.xml\"/></ofd:Pages>")},
           {"Doc_0/Pages/Page_0/Content.xml", Content()},
           {"Doc_0/Pages/Page_0/A.xml", AnnotationFiles("<ofd:Annot Type=\"Stamp\"/>")}};
  doc = Load(files);
  ASSERT_TRUE(doc->GetAnnotations());
  ASSERT_TRUE(doc->GetAnnotations()->GetPageAnnots(1));
  EXPECT_EQ(OFD_ANNOT_STAMP, doc->GetAnnotations()->GetPageAnnots(1)->GetAt(0)->GetType());
  // With neither an index nor an AnnotLoc there is no annotations object at all.
  EXPECT_EQ(nullptr, Load(Package(""))->GetAnnotations());
}

// The list is not marked as modified here: removing its last annotation must be enough for Save to
// drop the file.
TEST_F(DocumentParts, EmptiedPageListRemovesItsFile) {
  COFD_Document* doc = Load(AnnotPackage("<ofd:Annot Type=\"Link\"/>"));
  doc->GetAnnotations()->GetPageAnnots(1)->RemoveAnnot(0);
  Reload();
  EXPECT_EQ("<missing>", File("Doc_0/Pages/Page_0/Annotation.xml"));
}

// ---- Signatures -----------------------------------------------------------------

std::string SignatureXml(const std::string& refs, const std::string& stamps) {
  // refs goes into References, stamps after it as siblings. The seal and the signed value are
  // named relative to the folder of Signature.xml, which is why SignatureFacts expects them under
  // Doc_0/Signs/Sign_0.
  return "<ofd:Signature" + Ns() +
         "><ofd:SignedInfo><ofd:Provider ProviderName=\"P\" Company=\"C\" Version=\"1\"/>"
         "<ofd:SignatureMethod>1.2.156</ofd:SignatureMethod><ofd:SignatureDateTime>20240101</ofd:SignatureDateTime>"
         "<ofd:References CheckMethod=\"SM3\">" + refs + "</ofd:References>" + stamps +
         "<ofd:Seal><ofd:BaseLoc>Seal.esl</ofd:BaseLoc></ofd:Seal></ofd:SignedInfo>"
         "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue></ofd:Signature>";
}

// index is the content of the Signatures root. The list is referred to from the DocBody in
// OFD.xml, not from Document.xml, and by its path from the package root.
Files SignedPackage(const std::string& index, const std::string& refs, const std::string& stamps) {
  return Package("", "<ofd:Signatures>Doc_0/Signatures.xml</ofd:Signatures>",
                 {{"Doc_0/Signatures.xml", "<ofd:Signatures" + Ns() + ">" + index + "</ofd:Signatures>"},
                  {"Doc_0/Signs/Sign_0/Signature.xml", SignatureXml(refs, stamps)},
                  {"Doc_0/Signs/Sign_0/Seal.esl", "seal"},
                  {"Doc_0/Signs/Sign_0/SignedValue.dat", "value"}});
}

// Follows a first signature from construction to a reloaded document. Constructing it is enough
// for the document to have a signature list and for the folder to be chosen; the ID comes later,
// from AddSignature. The seal and the XML have to be set before adding, because afterwards
// SetSealData changes nothing. GetSignatureXmlPath begins with "/", while GetFolder does not.
TEST_F(DocumentParts, FirstSignatureCountsOn) {
  COFD_Document* doc = Load(Package(""));
  auto* signature = new COFD_Signature(doc);
  ASSERT_TRUE(doc->GetSignatures());
  EXPECT_EQ("Doc_0/Signs/Sign_0", Str(signature->GetFolder()));
  EXPECT_EQ("/Doc_0/Signs/Sign_0/Signature.xml", Str(signature->GetSignatureXmlPath()));
  const std::string seal = "seal bytes", xml = SignatureXml("", "");
  signature->SetSealData(reinterpret_cast<const uint8_t*>(seal.data()), static_cast<int>(seal.size()));
  signature->SetSignatureXml(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<int>(xml.size()));
  ASSERT_EQ(1, doc->GetSignatures()->AddSignature(signature));
  EXPECT_EQ(1u, signature->GetID());
  // Set after AddSignature, so the bytes read back must still be the first ones.
  signature->SetSealData(reinterpret_cast<const uint8_t*>("x"), 1);
  CCA_ByteArray bytes;
  ASSERT_EQ(1, signature->GetSealData(bytes));
  EXPECT_EQ(seal, std::string(reinterpret_cast<char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize())));
  EXPECT_EQ("1", Str(OFD_ChildText(doc->GetSignatures()->GetIndexRoot(), "MaxSignId")));
  // Checked before anything is saved: AddSignature itself enters the list into OFD.xml and stores
  // the seal file.
  EXPECT_NE(std::string::npos, File("OFD.xml").find("<ofd:Signatures>Doc_0/Signatures.xml</ofd:Signatures>"));
  EXPECT_EQ(seal, File("Doc_0/Signs/Sign_0/Seal.esl"));
  doc = Reload();
  const std::string index = File("Doc_0/Signatures.xml");
  // MaxSignId was 1 after adding and is 2 once saved, so the reloaded list counts on from there
  // and offers 3, not 2.
  EXPECT_NE(std::string::npos, index.find("<ofd:MaxSignId>2</ofd:MaxSignId>")) << index;
  EXPECT_NE(std::string::npos, index.find("<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>"));
  ASSERT_TRUE(doc->GetSignatures());
  EXPECT_EQ(3u, doc->GetSignatures()->PeekNextID());
}

// The next ID is one above the larger of MaxSignId and the highest ID in use: 2 and 4 give 5, 9
// and 1 give 10. Without the element the IDs alone count, so 3 gives 4. An element that is present
// but empty gives 1. The entries may share one Signature.xml, since just their IDs matter here.
TEST_F(DocumentParts, NextSignatureID) {
  struct Case {
    std::string index;
    unsigned next;
  } cases[] = {
      {"<ofd:MaxSignId>2</ofd:MaxSignId><ofd:Signature ID=\"1\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>"
       "<ofd:Signature ID=\"4\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>", 5},
      {"<ofd:MaxSignId>9</ofd:MaxSignId><ofd:Signature ID=\"1\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>", 10},
      {"<ofd:Signature ID=\"3\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>", 4},
      {"<ofd:MaxSignId/><ofd:Signature ID=\"3\" BaseLoc=\"Signs/Sign_0/Signature.xml\"/>", 1},
  };
  for (const Case& c : cases) {
    COFD_Document* doc = Load(SignedPackage(c.index, "", ""));
    ASSERT_TRUE(doc->GetSignatures()) << c.index;
    EXPECT_EQ(c.next, doc->GetSignatures()->PeekNextID()) << c.index;
  }
}

// A signature covers OFD.xml when a Reference names it, in upper or lower case, and carries a
// CheckValue. A Reference without one does not count, and neither does one to another file.
TEST_F(DocumentParts, SignatureFacts) {
  const std::string index = "<ofd:MaxSignId>1</ofd:MaxSignId><ofd:Signature ID=\"1\" Type=\"Seal\" "
                            "BaseLoc=\"Signs/Sign_0/Signature.xml\"/>";
  struct Case {
    std::string refs;
    bool covers;
  } cases[] = {
      {"<ofd:Reference FileRef=\"/ofd.XML\"><ofd:CheckValue>AA==</ofd:CheckValue></ofd:Reference>", true},
      {"<ofd:Reference FileRef=\"/OFD.xml\"><ofd:CheckValue>AA==</ofd:CheckValue></ofd:Reference>", true},
      {"<ofd:Reference FileRef=\"/OFD.xml\"/>", false},
      {"<ofd:Reference FileRef=\"/Doc_0/Document.xml\"><ofd:CheckValue>AA==</ofd:CheckValue></ofd:Reference>", false},
  };
  for (const Case& c : cases) {
    COFD_Document* doc = Load(SignedPackage(index, c.refs, ""));
    ASSERT_TRUE(doc->GetSignatures());
    COFD_Signature* s = doc->GetSignatures()->GetAt(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(c.covers, s->CoversOfdXml()) << c.refs;
    EXPECT_EQ(std::u16string(u"SM3"), s->GetCheckMethod().GetCStr());
    EXPECT_EQ(std::u16string(u"P"), s->GetProviderName().GetCStr());
    EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(s->GetSealPath()));
    EXPECT_EQ("Doc_0/Signs/Sign_0/SignedValue.dat", Str(s->GetSignedValuePath()));
  }
  // An unreadable Signature.xml fails the whole index.
  Files broken = SignedPackage(index, "", "");
  // Position 5 is Signature.xml: four fixed files come first, then Signatures.xml at 4. A change
  // of order in Package or SignedPackage has to be followed here.
  broken[5].second = "<not xml";
  EXPECT_EQ(nullptr, Load(broken)->GetSignatures());
}

// The stamps of a signature appear on the page their PageRef names, in the order of the file.
// Stamp 6 belongs to page 1 and must not show on the loaded page. Stamp IDs also count for the
// next signature ID: the highest is 7, so 8 follows although the signature itself has ID 1.
TEST_F(DocumentParts, StampAnnotsShownOnTheirPage) {
  const std::string index = "<ofd:MaxSignId>1</ofd:MaxSignId><ofd:Signature ID=\"1\" "
                            "BaseLoc=\"Signs/Sign_0/Signature.xml\"/>";
  COFD_Document* doc = Load(SignedPackage(
      index, "", "<ofd:StampAnnot PageRef=\"2\" ID=\"5\" Boundary=\"1 1 10 10\"/>"
                 "<ofd:StampAnnot PageRef=\"1\" ID=\"6\" Boundary=\"1 1 10 10\"/>"
                 "<ofd:StampAnnot PageRef=\"2\" ID=\"7\" Boundary=\"1 1 10 10\"/>"));
  ASSERT_TRUE(doc->GetSignatures());
  EXPECT_EQ(8u, doc->GetSignatures()->PeekNextID()) << "stamp IDs join the highest";
  // LoadPage takes an index from 0, so 1 is the page with ID 2.
  std::unique_ptr<COFD_Page> page(doc->LoadPage(1));
  ASSERT_TRUE(page);
  CCA_ArrayTemplate<COFD_Annot*> annots = page->GetSignatureStampAnnots();
  ASSERT_EQ(2, annots.GetSize());
  EXPECT_EQ(5, annots[0]->GetID());
  EXPECT_EQ(7, annots[1]->GetID());
  std::unique_ptr<COFD_Page> plain(Load(Package(""))->LoadPage(0));
  ASSERT_TRUE(plain);
  EXPECT_EQ(0, plain->GetSignatureStampAnnots().GetSize());
}

// As with attachments, nothing may be left once the last entry is gone: no index file, no element
// in OFD.xml and no list object after loading again. The search covers the whole of OFD.xml, so
// the path in the element's text must go too.
TEST_F(DocumentParts, LastSignatureRemovedLeavesNothing) {
  const std::string index = "<ofd:MaxSignId>1</ofd:MaxSignId><ofd:Signature ID=\"1\" "
                            "BaseLoc=\"Signs/Sign_0/Signature.xml\"/>";
  COFD_Document* doc = Load(SignedPackage(index, "", ""));
  doc->GetSignatures()->RemoveSignature(0);
  doc = Reload();
  EXPECT_EQ("<missing>", File("Doc_0/Signatures.xml"));
  EXPECT_EQ(std::string::npos, File("OFD.xml").find("Signatures"));
  EXPECT_EQ(nullptr, doc->GetSignatures());
}

// The folder is fixed at construction, so the second object must avoid the first one's folder
// although neither has been added yet. The ID follows the order of adding instead: second is added
// first and takes 1, which leaves 2 for first, in Sign_0.
TEST_F(DocumentParts, SignaturesMadeTogetherGetTheirOwnFolders) {
  COFD_Document* doc = Load(Package(""));
  auto* first = new COFD_Signature(doc);
  auto* second = new COFD_Signature(doc);
  EXPECT_EQ("Doc_0/Signs/Sign_0", Str(first->GetFolder()));
  EXPECT_EQ("Doc_0/Signs/Sign_1", Str(second->GetFolder()));
  EXPECT_EQ(1, doc->GetSignatures()->AddSignature(second));
  EXPECT_EQ(1, doc->GetSignatures()->AddSignature(first));
  EXPECT_EQ(0, doc->GetSignatures()->AddSignature(nullptr));
  EXPECT_EQ(2u, first->GetID());
  // A signature may exist without a document; reading its seal then gives 0.
  COFD_Signature detached(nullptr);
  CCA_ByteArray bytes;
  EXPECT_EQ(0, detached.GetSealData(bytes));
}

// ---- A package holding every part -------------------------------------------------

TEST_F(DocumentParts, FixtureRoundTrip) {
  // One package with annotations and forms both in files of their own and inside their index, plus
  // an attachment and a signature. The contents spell out defaults such as Subtype="None",
  // ZIndex="0" and the GOTO action, because the writers add them and the comparison would report
  // the difference. For the same reason, a default that the writers leave out must not be added
  // here.
  Files files = Package(
      "<ofd:Annotations>Annotations.xml</ofd:Annotations><ofd:Attachments>Attachments.xml</ofd:Attachments>"
      "<ofd:PageForm>Forms.xml</ofd:PageForm>",
      "<ofd:Signatures>Doc_0/Signatures.xml</ofd:Signatures>",
      {{"Doc_0/Annotations.xml",
        "<ofd:Annotations" + Ns() +
            "><ofd:Page PageID=\"1\"><ofd:FileLoc>Pages/Page_0/Annotation.xml</ofd:FileLoc></ofd:Page>"
            "<ofd:Page PageID=\"2\"><ofd:Annot Type=\"Link\" ID=\"11\" Subtype=\"None\"/></ofd:Page></ofd:Annotations>"},
       {"Doc_0/Pages/Page_0/Annotation.xml",
        AnnotationFiles("<ofd:Annot Type=\"Highlight\" ID=\"12\" Creator=\"me\" Subtype=\"None\">"
                        "<ofd:Remark>r</ofd:Remark><ofd:Parameters><ofd:Parameter Name=\"a\">1</ofd:Parameter>"
                        "</ofd:Parameters><ofd:AnnoReference ObjectRef=\"3\"/>"
                        "<ofd:Appearance Boundary=\"10 10 50 40\"/></ofd:Annot>"
                        "<ofd:Annot Type=\"Custom\" ID=\"13\" Subtype=\"None\"/>")},
       {"Doc_0/Attachments.xml", "<ofd:Attachments" + Ns() +
                                     "><ofd:Attachment ID=\"14\" Name=\"a\"><ofd:FileLoc>Attachments/a.txt"
                                     "</ofd:FileLoc></ofd:Attachment></ofd:Attachments>"},
       {"Doc_0/Attachments/a.txt", "text"},
       {"Doc_0/Signatures.xml", "<ofd:Signatures" + Ns() +
                                    "><ofd:MaxSignId>2</ofd:MaxSignId><ofd:Signature ID=\"1\" Type=\"Seal\" "
                                    "BaseLoc=\"Signs/Sign_0/Signature.xml\"/></ofd:Signatures>"},
       {"Doc_0/Signs/Sign_0/Signature.xml",
        SignatureXml("<ofd:Reference FileRef=\"/Doc_0/Document.xml\"><ofd:CheckValue>AA==</ofd:CheckValue>"
                     "</ofd:Reference>",
                     "<ofd:StampAnnot PageRef=\"1\" ID=\"2\" Boundary=\"1 1 10 10\"/>")},
       {"Doc_0/Signs/Sign_0/Seal.esl", "seal"},
       {"Doc_0/Signs/Sign_0/SignedValue.dat", "value"},
       {"Doc_0/Forms.xml", "<ofd:PageForms" + Ns() +
                               "><ofd:Page PageID=\"1\"><ofd:FileLoc>Pages/Page_0/Form.xml</ofd:FileLoc></ofd:Page>"
                               "<ofd:Page PageID=\"2\"><ofd:Group ID=\"4\"/></ofd:Page></ofd:PageForms>"},
       {"Doc_0/Pages/Page_0/Form.xml",
        "<ofd:Form" + Ns() +
            "><ofd:Field><ofd:TextBox ID=\"8\" ZIndex=\"0\" Boundary=\"0 0 10 10\" FontSize=\"1\" "
            "VerticalAlign=\"Middle\" HorizontalAlign=\"Left\"><ofd:Action ActionType=\"GOTO\" PageIndex=\"0\" "
            "Region=\"0 0 0 0\" DestFieldID=\"0\" TargetPageFiledID=\"0\"/></ofd:TextBox></ofd:Field></ofd:Form>"}});
  // Read from a real file, unlike the tests that open the package from memory, so that loading and
  // SaveAs are both exercised on disk.
  const std::string path = Put("in.ofd", files);
  package_.reset(new COFD_Package());
  ASSERT_EQ(OFD_OK, package_->LoadFile(path.c_str(), nullptr, 0));
  doc_.reset(new COFD_Document());
  ASSERT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
  ASSERT_TRUE(doc_->GetAnnotations());
  ASSERT_EQ(2, doc_->GetAnnotations()->GetPageCount());
  ASSERT_TRUE(doc_->GetSignatures());
  ASSERT_TRUE(doc_->GetAttachments());
  // Every part writes itself again.
  doc_->GetAnnotations()->GetPageAnnots(1)->SetModified();
  doc_->GetAnnotations()->GetPageAnnots(2)->SetModified();
  ASSERT_TRUE(doc_->GetPageForms());
  doc_->GetPageForms()->GetPageForm(1)->SetModified();
  doc_->GetPageForms()->GetPageForm(2)->SetModified();
  doc_->Save();
  // The document goes once Save has put its files into the package; SaveAs then needs just the
  // package, which is closed before the result is read.
  doc_.reset();
  ASSERT_EQ(1, package_->SaveAs(WPath("out.ofd").c_str()));
  package_.reset();
  // unzip tests the archive independently of the package code and returns 0 when it is intact. It
  // has to be installed where the tests run.
  EXPECT_EQ(0, std::system(("unzip -tq '" + Path("out.ofd") + "' >/dev/null 2>&1").c_str()));
  COFD_Package saved;
  ASSERT_EQ(OFD_OK, saved.LoadFile(Path("out.ofd").c_str(), nullptr, 0));
  int n = 0;
  for (const auto& f : files) {
    // These two are left out of the comparison. n moves on only for compared files, so orig_<n>
    // and saved_<n> stay pairs without gaps.
    if (f.first == "OFD.xml" || f.first == "Doc_0/Document.xml") continue;
    WriteFile(Path("saved_" + std::to_string(n)), FileText(saved, f.first.c_str()));
    WriteFile(Path("orig_" + std::to_string(n)), f.second);
    ++n;
  }
  EXPECT_TRUE(CanonicalEqual(dir_, n));
}

// ---- Forms ----------------------------------------------------------------------

Files FormPackage(const std::string& form) {
  // Form.xml has to stay the last file, as the round trip below takes it with files.back().
  // CustomTags.xml is named but not put into the package.
  return Package("<ofd:PageForm>Forms.xml</ofd:PageForm><ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>", "",
                 {{"Doc_0/Forms.xml", "<ofd:PageForms" + Ns() +
                                          "><ofd:Page PageID=\"1\"><ofd:FileLoc>Pages/Page_0/Form.xml</ofd:FileLoc>"
                                          "</ofd:Page></ofd:PageForms>"},
                  {"Doc_0/Pages/Page_0/Form.xml", "<ofd:Form" + Ns() + ">" + form + "</ofd:Form>"}});
}

// The values differ from what a field gets when they are absent, so an attribute lost in reading
// or writing shows up in the comparison. With defaults, several of them would be left out on
// output.
const std::string kCommon =
    "ID=\"5\" DataRef=\"d\" Visible=\"false\" Printable=\"false\" ZIndex=\"2\" NoFill=\"true\" "
    "SaveAsAnnot=\"true\" AnnotVisible=\"false\" Boundary=\"1 2 30 40\" Padding=\"1 1 1 1\"";
const std::string kCommonChildren =
    "<ofd:Color Value=\"255 0 0\"/><ofd:Background Value=\"0 0 255\"/>"
    "<ofd:Action ActionType=\"URI\" PageIndex=\"3\" Region=\"0 0 5 5\" DestFieldID=\"7\" TargetPageFiledID=\"8\"/>"
    "<ofd:Parameters><ofd:Parameter Name=\"p\">v</ofd:Parameter></ofd:Parameters>";
// Chosen away from the defaults in the same way: weight 400 would be dropped, and Middle and Left
// are what a box without alignment gets.
const std::string kText =
    " FontName=\"Song\" FontSize=\"10.5\" Weight=\"700\" Italic=\"true\" VerticalAlign=\"Bottom\" "
    "HorizontalAlign=\"Right\"";
const std::string kTextChildren =
    "<ofd:Layout ENCharLength=\"4\" CNCharLength=\"2\" PaddingChar=\"*\"><ofd:Cutoff Length=\"3\">"
    "<ofd:Suffix>...</ofd:Suffix></ofd:Cutoff></ofd:Layout><ofd:Value>v</ofd:Value><ofd:Format>f</ofd:Format>";
const std::string kImage = " ValueType=\"t\" Format=\"png\" Mask=\"m\" TileMode=\"Stretch\"";

// attrs has to begin with a blank, since it follows the closing quote of kCommon. Fields made here
// share ID 5, and the page must keep them apart nevertheless.
std::string Field(const std::string& kind, const std::string& attrs, const std::string& children) {
  return "<ofd:Field><ofd:" + kind + " " + kCommon + attrs + ">" + kCommonChildren + children + "</ofd:" + kind +
         "></ofd:Field>";
}

// Writes one field of each of the eight kinds and a group, then compares the saved file with the
// input. It catches attributes that are read but not written, or the reverse.
TEST_F(DocumentParts, FormFieldsRoundTripEveryAttribute) {
  const std::string form =
      Field("TextBox", kText, kTextChildren) +
      Field("HolderBox", kText + " Rule=\"r\" Condition=\"c\" SelectValue=\"s\"", kTextChildren) +
      Field("NumberBox", kText + " RoundMode=\"Floor\" DisplayFormat=\"ChineseCurrency\"", kTextChildren) +
      Field("DateBox", kText + " DisplayFormat=\"ChineseUpper\"", kTextChildren) +
      Field("ImageBox", kImage, "<ofd:Value>img</ofd:Value>") +
      Field("BarcodeBox", kImage + " Generator=\"g\"", "<ofd:Value>img</ofd:Value>") +
      Field("SealBox", kImage + " SealID=\"s\"", "<ofd:Value>img</ofd:Value>") +
      Field("OFDBox", kImage + " FixedType=\"f\"", "<ofd:Value>img</ofd:Value>") +
      "<ofd:Group Type=\"Table\" ID=\"9\"><ofd:Field ID=\"5\" AutoDataRef=\"a\"/><ofd:Field ID=\"6\"/>"
      "<ofd:Extend Direction=\"Down\" LineSpace=\"2.5\" GroupSpace=\"1\" MaxRowCount=\"4\" ItemAllInList=\"i\" "
      "NextTemplate=\"n\" EndTemplate=\"e\"/></ofd:Group>";
  const Files files = FormPackage(form);
  COFD_Document* doc = Load(files);
  ASSERT_TRUE(doc->GetPageForms());
  COFD_PageForm* page = doc->GetPageForms()->GetPageForm(1);
  ASSERT_TRUE(page);
  // The two Field elements inside the Group are not counted; they belong to the group. The kinds
  // below follow the order in which the fields were put into the form.
  ASSERT_EQ(8, page->GetFieldCount());
  const int kinds[] = {OFD_FIELD_TEXT, OFD_FIELD_HOLDER, OFD_FIELD_NUMBER, OFD_FIELD_DATE,
                       OFD_FIELD_IMAGE, OFD_FIELD_BARCODE, OFD_FIELD_SEAL, OFD_FIELD_OFD};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kinds[i], page->GetField(i)->GetKind());
  ASSERT_TRUE(doc->GetCustomTags());
  // The path is known although the file itself is not in the package.
  EXPECT_EQ("Doc_0/Tags/CustomTags.xml", Str(doc->GetCustomTags()->GetPath()));
  // Nothing was changed, so the form has to be marked, or the comparison could see the untouched
  // input file. page is gone after Reload.
  page->SetModified();
  Reload();
  WriteFile(Path("orig_0"), files.back().second);
  WriteFile(Path("saved_0"), File("Doc_0/Pages/Page_0/Form.xml"));
  EXPECT_TRUE(CanonicalEqual(dir_, 1));
}

// Shows what is written for missing or unknown values. A text box always gets its ID, ZIndex, box,
// font size, alignments and an Action, while weight 400 is left out. An unknown tile mode
// disappears, but an unknown action type becomes GOTO. Two boxes in one Field are split into two
// Fields. A line space of 0.00005 counts as 0 and is dropped, whereas MaxRowCount is written even
// as 0, though only when the group has an Extend.
TEST_F(DocumentParts, FormFieldCases) {
  const std::string action =
      "<ofd:Action ActionType=\"GOTO\" PageIndex=\"0\" Region=\"0 0 0 0\" DestFieldID=\"0\" TargetPageFiledID=\"0\"/>";
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"text box defaults", "<ofd:Field><ofd:TextBox ID=\"1\" Weight=\"400\" VerticalAlign=\"middle\"/></ofd:Field>",
       "<ofd:Field><ofd:TextBox ID=\"1\" ZIndex=\"0\" Boundary=\"0 0 0 0\" FontSize=\"1\" "
       "VerticalAlign=\"Middle\" HorizontalAlign=\"Left\">" + action + "</ofd:TextBox></ofd:Field>"},
      {"tile mode kept", "<ofd:Field><ofd:ImageBox TileMode=\"FitField\"/></ofd:Field>",
       "<ofd:ImageBox ID=\"0\" ZIndex=\"0\" Boundary=\"0 0 0 0\" TileMode=\"FitField\">"},
      {"unknown tile mode dropped", "<ofd:Field><ofd:ImageBox TileMode=\"Center\"/></ofd:Field>",
       "<ofd:ImageBox ID=\"0\" ZIndex=\"0\" Boundary=\"0 0 0 0\">"},
      {"no round mode", "<ofd:Field><ofd:NumberBox/></ofd:Field>",
       "HorizontalAlign=\"Left\">" + action + "</ofd:NumberBox>"},
      {"half down", "<ofd:Field><ofd:NumberBox RoundMode=\"HalfDown\"/></ofd:Field>",
       "HorizontalAlign=\"Left\" RoundMode=\"HalfDown\">"},
      {"two boxes in one Field", "<ofd:Field><ofd:TextBox ID=\"1\"/><ofd:ImageBox ID=\"2\"/></ofd:Field>",
       "</ofd:TextBox></ofd:Field><ofd:Field><ofd:ImageBox ID=\"2\""},
      {"tiny line space", "<ofd:Group ID=\"3\"><ofd:Extend LineSpace=\"0.00005\"/></ofd:Group>",
       "<ofd:Group ID=\"3\"><ofd:Extend MaxRowCount=\"0\"/></ofd:Group>"},
      {"group without extension", "<ofd:Group ID=\"3\"/>", "<ofd:Group ID=\"3\"/>"},
      {"unknown action type", "<ofd:Field><ofd:ImageBox><ofd:Action ActionType=\"Jump\"/></ofd:ImageBox></ofd:Field>",
       action},
  };
  for (const Case& c : cases) {
    COFD_Document* doc = Load(FormPackage(c.in));
    ASSERT_TRUE(doc->GetPageForms()) << c.what;
    COFD_PageForm* page = doc->GetPageForms()->GetPageForm(1);
    ASSERT_TRUE(page) << c.what;
    // The cases that start with a Group have no field to look at; their row count and group space
    // must be 0 whether or not an Extend is present.
    if (c.in.find("<ofd:Group") == 0) {
      ASSERT_EQ(1, page->GetGroupCount());
      EXPECT_EQ(0, page->GetGroup(0)->m_MaxRowCount);
      EXPECT_EQ(0.0f, page->GetGroup(0)->m_GroupSpace);
    }
    page->SetModified();
    Reload();
    // Indentation is taken out as in WrittenXml, so an expected text can run across several
    // elements.
    std::string text = File("Doc_0/Pages/Page_0/Form.xml"), compact;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        continue;
      }
      compact += text[i];
    }
    // Most cases expect just the part of the form they are about, so a search is enough.
    EXPECT_NE(std::string::npos, compact.find(c.out)) << c.what << "\n" << compact;
  }
}

}  // namespace
