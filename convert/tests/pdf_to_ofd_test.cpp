// PdftoOfd through dlopen of the built library: the written package checked
// by unzip, the structure check and pdfinfo, and read back through the OFD
// model; the load failures and their log lines.
#include <sstream>

#include "base/ca_charset.h"
#include "base/cca_context.h"
#include "convert_test_util.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "pdf_writer.h"

namespace {

using namespace convert_test;
using pdf_test::DocSpec;
using pdf_test::PageSpec;

using PdftoOfdFn = bool (*)(const char*, const char*);

// The converted text is a temporary, and its characters are copied into the returned std::string
// before that temporary dies. Returning the raw pointer instead would leave it dangling.
std::string Utf8(const CCA_WString& text) { return CA_WideToUTF8(text.GetCStr()).GetCStr(); }

// What the model reads back from a written package.
struct Reloaded {
  // Starts at a value other than 0, so a Reloaded that was never filled in cannot pass for a
  // successful load.
  int code = -99;
  std::string version;
  int pages = 0;
  // Width and height in millimetres, in page order. A page that fails to load adds no entry, so
  // this can be shorter than `pages`; the tests assert its size before they index it.
  std::vector<std::pair<float, float>> sizes;
  std::string title, author, subject, docID;
  std::vector<std::string> keywords;
};

// Opens the package through the OFD model and copies what the tests compare into plain strings and
// numbers, so nothing in the result refers to the model once the context is gone. If the load
// fails, `code` holds the reason and the other fields keep their defaults.
Reloaded Reload(const std::string& path) {
  Reloaded out;
  CCA_Context::Create();
  {
    // The inner block ends the lives of the package, document and pages before
    // CCA_Context::Destroy runs. Moving these objects out of it would run their destructors after
    // the context is torn down.
    COFD_Package package;
    out.code = package.LoadFile(path.c_str(), nullptr, 0);
    if (out.code == 0) {
      out.version = Utf8(package.GetVersion());
      // Declared after `package`, so it is destroyed before the package it was loaded from.
      std::unique_ptr<COFD_Document> doc(package.LoadDocument(0, -1));
      if (doc) {
        out.pages = doc->GetPageCount();
        for (int i = 0; i < out.pages; ++i) {
          std::unique_ptr<COFD_Page> page(doc->LoadPage(i));
          if (page) out.sizes.emplace_back(page->GetPhysicalBox().Width(), page->GetPhysicalBox().Height());
        }
        COFD_DocInfo* info = doc->GetDocInfo();
        out.title = Utf8(info->GetField("Title"));
        out.author = Utf8(info->GetField("Author"));
        out.subject = Utf8(info->GetField("Subject"));
        out.docID = Utf8(info->GetDocID());
        // A package without a Keywords element leaves the list empty, which compares equal to an
        // expected empty list.
        if (ICA_XMLNode* list = info->GetElement()->GetChild("Keywords", 0))
          for (int i = 0; i < list->CountChildren("Keyword"); ++i)
            out.keywords.push_back(Utf8(list->GetChild("Keyword", i)->GetTextW()));
      }
    }
  }
  CCA_Context::Destroy();
  return out;
}

// Page count and the sizes of every page in points, as pdfinfo reports them.
std::vector<std::pair<double, double>> PdfinfoSizes(const std::string& pdf, int* pages) {
  // Given a page range, pdfinfo prints one size line per page and stops at the last page of the
  // file. A document of more than 999 pages would get sizes for its first 999. If pdfinfo prints
  // no "Pages:" line, the count stays -1, which cannot match the 0 pages of a package that failed
  // to load.
  Run run = Shell("pdfinfo -f 1 -l 999 " + Quote(pdf));
  std::vector<std::pair<double, double>> sizes;
  std::istringstream in(run.out);
  std::string line;
  *pages = -1;
  while (std::getline(in, line)) {
    // substr(6) drops "Pages:", and stoi skips the padding before the number.
    if (line.rfind("Pages:", 0) == 0) *pages = std::stoi(line.substr(6));
    double w, h;
    int n;
    char rest[64];
    // A line such as "Page    1 size: 612 x 792 pts (letter)" fills all four fields, since a blank
    // in the format matches any run of spaces. "Page    1 rot: 0" stops after the page number and
    // is ignored. The width 63 leaves room in `rest` for the terminator.
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf %63s", &n, &w, &h, rest) == 4) sizes.emplace_back(w, h);
  }
  return sizes;
}

// Fixture that resolves PdftoOfd from the loaded library before each test. Sources and results go
// under work_, and the tests read them back with Reload, the zip helpers or the log.
class PdftoOfdTest : public ExportTest {
 protected:
  // The base SetUp has to come first, because library_ is used right after it.
  void SetUp() override {
    ExportTest::SetUp();
    pdfToOfd_ = library_->Get<PdftoOfdFn>("PdftoOfd");
    ASSERT_NE(pdfToOfd_, nullptr);
  }

  // Writes the bytes under work_ and returns the full path, ready to hand to PdftoOfd or a shell
  // command. The string may hold zero bytes, as font and mesh streams do.
  std::string Save(const std::string& name, const std::string& bytes) {
    const std::string path = work_ + "/" + name;
    WriteAll(path, bytes);
    return path;
  }

  // Counts occurrences, stepping on by one character after each hit, so overlapping ones count
  // too: "aa" is found twice in "aaa". `part` must not be empty, or every position would count.
  size_t Count(const std::string& text, const std::string& part) const {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  PdftoOfdFn pdfToOfd_ = nullptr;
};

// Checks page sizes twice, against fixed millimetre values and against pdfinfo, then the
// information fields and the log records of a single conversion.
TEST_F(PdftoOfdTest, PagesSizesAndInformation) {
  DocSpec plan;
  // Three cases of page size: the default page, a page turned by 90 degrees, and a page whose
  // second box is smaller than its first. That second box is 300 x 400 points, so the page should
  // come out at about 105.83 x 141.11 mm.
  plan.pages = {{}, {"[0 0 612 792]", "", 90}, {"[0 0 595 842]", "[10 10 310 410]", 0}};
  plan.extra_objects = {"<< /Title (Quarterly) /Author (Ann) /Subject (Counters) /Keywords (a; b;c) >>"};
  // The first argument is the number of pages in the plan and the second the index into
  // extra_objects. Adding a page above without changing the 3 would make /Info point at another
  // object.
  plan.trailer_extra = "/Info " + pdf_test::Ref(pdf_test::ExtraObject(3, 0));
  const std::string src = Save("in.pdf", pdf_test::WriteDocument(plan));
  const std::string dest = work_ + "/out.ofd";
  ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str()));
  EXPECT_EQ(ExternalChecks(dest), "");

  const Reloaded back = Reload(dest);
  ASSERT_EQ(back.code, 0);
  EXPECT_EQ(back.version, "1.1");
  int pdfPages = 0;
  const auto pdfSizes = PdfinfoSizes(src, &pdfPages);
  ASSERT_EQ(back.pages, 3);
  EXPECT_EQ(pdfPages, back.pages);
  ASSERT_EQ(back.sizes.size(), 3u);
  // Points become millimetres by 25.4 / 72: 612 points give 215.9 and 792 give 279.4.
  EXPECT_NEAR(back.sizes[0].first, 215.9, 0.01);
  EXPECT_NEAR(back.sizes[0].second, 279.4, 0.01);
  EXPECT_NEAR(back.sizes[1].first, 279.4, 0.01);  // /Rotate 90 swaps
  EXPECT_NEAR(back.sizes[1].second, 215.9, 0.01);
  ASSERT_EQ(pdfSizes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // pdfinfo gives the unrotated crop box and states the rotation apart.
    const bool turned = i == 1;
    // For the turned page pdfinfo still says 612 x 792, so the expected width is taken from its
    // height: 792 * 25.4 / 72 = 279.4.
    EXPECT_NEAR(back.sizes[i].first, (turned ? pdfSizes[i].second : pdfSizes[i].first) * 25.4 / 72, 0.01) << i;
    EXPECT_NEAR(back.sizes[i].second, (turned ? pdfSizes[i].first : pdfSizes[i].second) * 25.4 / 72, 0.01) << i;
  }
  EXPECT_EQ(back.title, "Quarterly");
  EXPECT_EQ(back.author, "Ann");
  EXPECT_EQ(back.subject, "Counters");
  EXPECT_EQ(back.docID.size(), 32u);
  // The source string is "a; b;c": it is split at the semicolons, and the blank before b is
  // dropped.
  EXPECT_EQ(back.keywords, (std::vector<std::string>{"a", "b", "c"}));

  const std::string log = LogText();
  EXPECT_EQ(Count(log, "PdftoOfd begin"), 1u);
  EXPECT_NE(log.find("srcPdfPath is " + src), std::string::npos);
  EXPECT_NE(log.find("destOfdPath is " + dest), std::string::npos);
}

// A PDF as a real producer writes it (compressed objects and cross-reference
// streams), with information, outlines and a page mode set by pdfmark.
TEST_F(PdftoOfdTest, GhostscriptDocument) {
  const std::string src = work_ + "/gs.pdf";
  // The first /OUT mark has /Count 1, which makes the next mark, Part A.1, its child. The two
  // showpage calls produce the two pages that the marks refer to by number.
  const std::string program =
      "[/Title (From Ghostscript) /Author (gs) /Keywords (p; q) /DOCINFO pdfmark "
      "[/Count 1 /Title (Part A) /Page 1 /View [/XYZ 0 800 0] /OUT pdfmark "
      "[/Title (Part A.1) /Page 2 /View [/FitH 400] /OUT pdfmark "
      "[/PageMode /UseOutlines /DOCVIEW pdfmark "
      "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Page one) show showpage "
      "72 700 moveto (Page two) show showpage";
  // -c comes last because Ghostscript takes what follows it as PostScript rather than as file
  // names.
  ASSERT_EQ(Shell("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842 "
                  "-dFIXEDMEDIA -o " + Quote(src) + " -c " + Quote(program)).status,
            0);
  const std::string dest = work_ + "/gs.ofd";
  ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str()));
  EXPECT_EQ(ExternalChecks(dest), "");
  const Reloaded back = Reload(dest);
  int pdfPages = 0;
  const auto pdfSizes = PdfinfoSizes(src, &pdfPages);
  EXPECT_EQ(back.pages, pdfPages);
  ASSERT_EQ(back.sizes.size(), pdfSizes.size());
  // Width and height are compared without a swap, which holds as long as the pages carry no
  // rotation; pdfinfo reports sizes before rotation.
  for (size_t i = 0; i < pdfSizes.size(); ++i) {
    EXPECT_NEAR(back.sizes[i].first, pdfSizes[i].first * 25.4 / 72, 0.01) << i;
    EXPECT_NEAR(back.sizes[i].second, pdfSizes[i].second * 25.4 / 72, 0.01) << i;
  }
  EXPECT_EQ(back.title, "From Ghostscript");
  EXPECT_EQ(back.author, "gs");
  EXPECT_EQ(back.keywords, (std::vector<std::string>{"p", "q"}));
  // Reload does not collect outlines or the page mode, so they are looked for in the document's
  // XML text.
  const std::string xml = ZipEntry(dest, "Doc_0/Document.xml");
  EXPECT_NE(xml.find("Title=\"Part A\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Title=\"Part A.1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<ofd:PageMode>UseOutlines</ofd:PageMode>"), std::string::npos) << xml;
}

// Two short forms of the Keywords string: a plain separator, and a trailing one, which must not
// add an empty keyword after k.
TEST_F(PdftoOfdTest, KeywordForms) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"x;y", {"x", "y"}}, {"k;", {"k"}}};
  int n = 0;
  for (const auto& c : cases) {
    DocSpec plan;
    plan.pages = {{}};
    plan.extra_objects = {"<< /Keywords (" + c.first + ") >>"};
    plan.trailer_extra = "/Info " + pdf_test::Ref(pdf_test::ExtraObject(1, 0));
    const std::string src = Save("k" + std::to_string(n) + ".pdf", pdf_test::WriteDocument(plan));
    // The increment sits here, after the source name was built, so both files of a case share one
    // number and the next case gets fresh names.
    const std::string dest = work_ + "/k" + std::to_string(n++) + ".ofd";
    ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str())) << c.first;
    EXPECT_EQ(Reload(dest).keywords, c.second) << c.first;
  }
}

TEST_F(PdftoOfdTest, OutlinesReachDocumentXml) {
  DocSpec plan;
  plan.pages = {{}, {}};
  // Index 0 is the outline root, 1 the item Start and 2 its child Inner. The 2 passed to
  // ExtraObject is the page count and has to follow plan.pages.
  auto obj = [](int k) { return pdf_test::Ref(pdf_test::ExtraObject(2, k)); };
  plan.catalog_extra = "/Outlines " + obj(0) + " /PageMode /UseOutlines";
  // Inner names itself as its own /Next. A walk that followed the links without remembering where
  // it had been would never return, so this test also shows that the conversion ends.
  plan.extra_objects = {"<< /First " + obj(1) + " >>",
                        "<< /Title (Start) /Count 1 /First " + obj(2) + " /Dest [" +
                            pdf_test::Ref(pdf_test::PageObject(1)) + " /XYZ 0 792 0] >>",
                        "<< /Title (Inner) /Next " + obj(2) + " >>"};  // a Next that loops
  const std::string src = Save("outlines.pdf", pdf_test::WriteDocument(plan));
  const std::string dest = work_ + "/outlines.ofd";
  ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str()));
  EXPECT_EQ(ExternalChecks(dest), "");
  const std::string xml = ZipEntry(dest, "Doc_0/Document.xml");
  EXPECT_NE(xml.find("Title=\"Start\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Title=\"Inner\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("UseOutlines"), std::string::npos) << xml;
}

// Each way a source can fail to load must make the call return false, leave no file at the
// destination and log its own code. An empty file and a page tree without pages share -2.
TEST_F(PdftoOfdTest, LoadFailuresAreLoggedWithTheirCodes) {
  const std::string plain = Save("plain.pdf", pdf_test::WritePages({{}}));
  const std::string locked = work_ + "/locked.pdf";
  // qpdf sets the user password "user" and the owner password "owner" with a 256-bit key. PdftoOfd
  // has no password parameter, so the file cannot be opened through it.
  ASSERT_EQ(Shell("qpdf --encrypt user owner 256 -- " + Quote(plain) + " " + Quote(locked)).status, 0);
  const std::string unknown = Save("unknown.pdf", pdf_test::WriteUnknownHandlerPdf());
  struct Case {
    const char* name;
    std::string src;
    int code;
  } cases[] = {
      {"encrypted", locked, -3},
      {"empty file", Save("empty.pdf", ""), -2},
      {"empty page tree", Save("nopages.pdf", pdf_test::WritePages({})), -2},
      {"unknown security handler", unknown, -5},
      {"missing", work_ + "/absent.pdf", -1},
  };
  for (const Case& c : cases) {
    // The cases can share one destination because none of them may create it; a file left behind
    // by one would also fail the check of the next.
    const std::string dest = work_ + "/fail.ofd";
    EXPECT_FALSE(pdfToOfd_(c.src.c_str(), dest.c_str())) << c.name;
    EXPECT_FALSE(ck_test::PathExists(dest)) << c.name;
    EXPECT_NE(LogText().find("Package load file fail, error code:" + std::to_string(c.code)), std::string::npos)
        << c.name;
  }
  // The source is valid in the last three calls, so their failure comes from the destination
  // alone: null, inside a folder that does not exist and is not created, or naming a folder.
  EXPECT_FALSE(pdfToOfd_(nullptr, (work_ + "/x.ofd").c_str()));
  EXPECT_FALSE(pdfToOfd_(plain.c_str(), nullptr));
  EXPECT_FALSE(pdfToOfd_(plain.c_str(), (work_ + "/no/such/folder/x.ofd").c_str()));
  EXPECT_FALSE(pdfToOfd_(plain.c_str(), work_.c_str()));  // a folder
}

// Builds a PDF stream object. /Length counts the data bytes alone; the line break before endstream
// is not part of them. `dict` adds further entries and may be empty.
std::string StreamText(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Fonts whose codes map to control characters (U+0002 to U+001C), one
// embedded and one not, a control character in an annotation's contents,
// and annotations with no appearance and no date (form fields, a link with
// nothing to do): every part of the package is well-formed and valid.
TEST_F(PdftoOfdTest, ControlCharactersAndBareFormFieldsGiveValidPackages) {
  const std::string program = ReadAll("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  ASSERT_FALSE(program.empty());
  // The dictionary is left open on purpose: F1 appends /FontFile2 before closing it, while F2
  // closes it at once and so has no embedded program.
  const std::string descriptor =
      "/FontDescriptor << /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 ";
  // The range maps code 41 to U+0002 and counts up, so A gives U+0002, B U+0003, Z U+001B and [
  // U+001C. Lower-case a and b lie outside it and keep their usual meaning.
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CMapName /Controls def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfrange <41> <5B> <0002> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (aAB[Zb) Tj /F2 12 Tf 0 -20 Td (CDE) Tj ET";
  // Objects are numbered by their place in this list, starting at 1: the page is 3, the
  // annotations are 8 to 11 and the font program is 12. Inserting an entry shifts each later
  // number, and the references have to follow. The doubled backslash leaves \002 in the file, a
  // PDF octal escape for a control character.
  const std::string pdf = pdf_test::WritePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R 9 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> /Annots [8 0 R 9 0 R 10 0 R 11 0 R] >>",
      StreamText("", content),
      "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 "
      "/Encoding /WinAnsiEncoding " + descriptor + "/FontFile2 12 0 R >> /ToUnicode 6 0 R >>",
      StreamText("", toUnicode),
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 "
      "/Encoding /WinAnsiEncoding " + descriptor + ">> /ToUnicode 6 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [72 600 272 620] /F 4 >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /Rect [72 560 92 580] >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 500 200 520] /Border [0 0 0] >>",
      "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (Note\\002) /T (A\\003) >>",
      StreamText("/Length1 " + std::to_string(program.size()), program),
  });
  const std::string src = Save("controls.pdf", pdf);
  const std::string dest = work_ + "/controls.ofd";
  ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str()));
  EXPECT_EQ(ExternalChecks(dest), "");
  for (const std::string& entry : ZipEntries(dest)) {
    // Other entries, such as font data, are binary and may hold any byte.
    if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".xml") != 0) continue;
    const std::string xml = ZipEntry(dest, entry);
    // Below 0x20, XML 1.0 allows just tab, line feed and carriage return. Without the cast, UTF-8
    // bytes from 0x80 up could be negative chars and would count as control characters.
    for (char c : xml) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') << entry;
  }
  const std::string page = ZipEntry(dest, "Doc_0/Pages/Page_0/Content.xml");
  // EF BF BD is U+FFFD in UTF-8. The text aAB[Zb must keep its a and then show four replacement
  // characters, one each for A, B, [ and Z, so no character is lost.
  EXPECT_NE(page.find("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos) << page;
  const std::string annots = ZipEntry(dest, "Doc_0/Pages/Page_0/Annotation.xml");
  size_t count = 0;
  // The blank after the name keeps out elements whose names merely begin with Annot.
  for (size_t at = annots.find("<ofd:Annot "); at != std::string::npos; at = annots.find("<ofd:Annot ", at + 1)) ++count;
  EXPECT_EQ(count, 4u) << annots;
  // None of the four source annotations has a date or an appearance, so the converter has to
  // supply both for every one of them.
  EXPECT_EQ(Count(annots, "LastModDate="), 4u) << annots;
  EXPECT_EQ(Count(annots, "<ofd:Appearance"), 4u) << annots;
}

TEST_F(PdftoOfdTest, WhatIsLeftOutIsLoggedOncePerPageAndConstruct) {
  // Page 1 paints through a Multiply blend mode twice, a soft mask and a
  // free-form mesh (shading type 4); page 2 through Screen and a pattern
  // whose shading is a Coons patch mesh (type 6); page 3 plainly.
  std::string mesh;
  // Three vertices of six bytes: edge flag, x, y, then red, green and blue. That makes the 18
  // bytes stated in /Length below. The bytes are appended one by one because a string literal
  // would end at the first zero.
  for (int v : {0, 10, 10, 255, 0, 0, 0, 190, 10, 0, 255, 0, 0, 100, 190, 0, 0, 255}) mesh += static_cast<char>(v);
  const std::string meshObject = "<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                 "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1] /Length 18 >>\nstream\n" + mesh +
                                 "\nendstream";
  // One Coons patch over the square (10, 10) - (190, 190): its twelve
  // boundary points, then a colour at each corner.
  std::string patch(1, '\0');
  // With the flag byte already in `patch`, 24 coordinate bytes and 12 colour bytes make 37. The
  // /Decode array maps a coordinate byte to the same number of user units, so 190 means x or y =
  // 190.
  for (int v : {10, 10, 10, 70, 10, 130, 10, 190, 70, 190, 130, 190, 190, 190, 190, 130, 190, 70, 190, 10, 130, 10,
                70, 10, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0})
    patch += static_cast<char>(v);
  const std::string patchObject = "<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                  "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1] /Length " +
                                  std::to_string(patch.size()) + " >>\nstream\n" + patch + "\nendstream";
  const std::string page1 = "q /Multiply gs 0 0 1 rg 10 10 50 50 re f 60 60 20 20 re f Q "
                            "q /Masked gs 1 0 0 rg 100 100 50 50 re f Q q 0 0 200 200 re W n /Mesh sh Q";
  const std::string page2 = "q /Screen gs /Pattern cs /Patch scn 10 10 100 100 re f Q";
  const std::string page3 = "0 1 0 rg 10 10 100 100 re f";
  // All three pages share these resources. Page 3 therefore has the blend modes, mask and meshes
  // at hand without using them, and a record for it would mean that they are reported for being
  // listed rather than painted.
  const std::string resources =
      "<< /ExtGState << /Multiply << /BM /Multiply >> /Screen << /BM [/Screen /Normal] >> "
      "/Masked << /SMask << /S /Luminosity /G 10 0 R >> >> >> /Shading << /Mesh 9 0 R >> "
      "/Pattern << /Patch << /PatternType 2 /Shading 11 0 R >> >> >>";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
  // n is the object number of the page being added and n + 1 that of its content. The pages become
  // 3, 5 and 7, as in /Kids, and the next free number is 9, which the resources use for the mesh.
  int n = 3;
  for (const std::string& content : {page1, page2, page3}) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
                      " /Contents " + std::to_string(n + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    n += 2;
  }
  objects.push_back(meshObject);  // 9
  objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >> "
                    "/Length 22 >>\nstream\n0.5 g 0 0 200 200 re f\nendstream");  // 10
  objects.push_back(patchObject);  // 11
  const std::string src = Save("left_out.pdf", pdf_test::WritePdf(objects));
  const std::string dest = work_ + "/left_out.ofd";
  // Leaving a construct out is no failure: the call still succeeds and the log alone tells of it.
  ASSERT_TRUE(pdfToOfd_(src.c_str(), dest.c_str()));
  const std::string log = LogText();
  for (const char* line : {"page 1: blend mode Multiply not converted", "page 1: soft mask not converted",
                           "page 1: shading type 4 not converted", "page 2: blend mode Screen not converted",
                           "page 2: shading type 6 not converted"})
    EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
  EXPECT_EQ(Count(log, "page 3:"), 0u) << log;
  // The five records above must be the whole list, so a second one for the repeated Multiply fill,
  // or one for another construct, would break the total.
  EXPECT_EQ(Count(log, "not converted"), 5u) << log;
}

TEST_F(PdftoOfdTest, EngineMessagesGoToTheLogNotToStandardError) {
  // A file whose cross-reference table is damaged (the engine repairs it
  // and warns) and one locked by a password: the messages land in the
  // log, the caller's standard error stays empty.
  const std::string plain = Save("plain.pdf", pdf_test::WritePages({{}}));
  std::string damaged = ReadAll(plain);
  // Adding 10 skips the word startxref and its line break, and the first three digits of the
  // offset are overwritten, so it no longer points at the table. The offset needs at least three
  // digits, or the replacement would run past it.
  damaged.replace(damaged.rfind("startxref") + 10, 3, "999");
  const std::string broken = Save("damaged.pdf", damaged);
  const std::string locked = work_ + "/locked.pdf";
  ASSERT_EQ(Shell("qpdf --encrypt user owner 256 -- " + Quote(plain) + " " + Quote(locked)).status, 0);
  const std::string library = ck_test::BinDir() + "/libPemdarConvert.so";
  for (const std::string& pdf : {broken, locked}) {
    // The conversion runs in a helper process, so that messages the engine writes by itself are
    // seen as well. Its standard output is discarded inside the braces, which leaves standard
    // error as the source of whatever reaches run.out.
    const convert_test::Run run = Shell("{ " + Quote(CONVERT_CALL) + " " + Quote(library) + " pdf " + Quote(pdf) + " " +
                          Quote(pdf + ".ofd") + " >/dev/null; }");
    EXPECT_EQ(run.out, "") << pdf;
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("PDF engine"), std::string::npos) << log;
  EXPECT_NE(log.find("Incorrect password"), std::string::npos) << log;
}

// The output of one conversion serves as the source of the next, so PdftoOfd has to accept an OFD
// package too.
TEST_F(PdftoOfdTest, AnOfdInputIsWrittenAgain) {
  const std::string src = Save("two.pdf", pdf_test::WritePages({{}, {"[0 0 595 842]", "", 0}}));
  const std::string first = work_ + "/first.ofd";
  ASSERT_TRUE(pdfToOfd_(src.c_str(), first.c_str()));
  const std::string second = work_ + "/second.ofd";
  ASSERT_TRUE(pdfToOfd_(first.c_str(), second.c_str()));
  EXPECT_EQ(ExternalChecks(second), "");
  const Reloaded back = Reload(second);
  EXPECT_EQ(back.code, 0);
  EXPECT_EQ(back.pages, 2);
  // Writing the package again keeps the document's identifier instead of making a new one.
  EXPECT_EQ(back.docID, Reload(first).docID);
}

}  // namespace
