// The annotation and action facets: a page's annotation list with its
// entries, appearances, action chains and embedded files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ck_test/test_env.h"
#include "pdf/engine/pdf_annot.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf_writer.h"

namespace {

using pdf_engine::Annotation;
using pdf_engine::Document;

// Builds small PDFs in memory and checks what PageAnnotations and OpenActionChain read from them.
// Each test gives Annots an /Annots value and the bodies of extra objects; Annots wraps them in a
// one-page document, loads it and returns the list of page 0. Extra objects are numbered by
// position from 5, so the references inside a test's strings depend on the order of its list. The
// loaded document stays in the fixture, so a test can query doc_ again once Annots has run.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

class PdfAnnot : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite loads a document.
  static void SetUpTestSuite() { pdf_engine::InitLibrary(nullptr); }

  // Object 1 catalog (catalog_extra inside), 2 pages, 3 the page with
  // /Annots annots, 4 its content; extra objects from 5 on.
  std::vector<Annotation> Annots(const std::string& annots, const std::vector<std::string>& extra,
                                 const std::string& catalog_extra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots " +
            annots + " >>",
        Stream("", "")};
    // The four fixed objects take numbers 1 to 4, which is why the first extra one is 5.
    objects.insert(objects.end(), extra.begin(), extra.end());
    bytes_ = pdf_test::WritePdf(objects);
    int error = -1;
    doc_ = pdf_engine::LoadMemDocument(bytes_.data(), bytes_.size(), nullptr, &error);
    EXPECT_TRUE(doc_) << error;
    // A failed EXPECT doesn't leave the function, and ASSERT can't be used where a value is
    // returned, so null needs its own exit before the dereference.
    if (!doc_) return {};
    return pdf_engine::PageAnnotations(*doc_, 0);
  }

  // Declared before doc_ because members are destroyed in reverse order: the document goes first,
  // then the buffer it was loaded from.
  std::string bytes_;
  std::unique_ptr<Document> doc_;
};

TEST_F(PdfAnnot, EntriesInOrder) {
  auto list = Annots(
      "[5 0 R << /Subtype /Popup /Rect [0 0 1 1] >> 6 0 R]",
      {"<< /Type /Annot /Subtype /Text /Rect [100 200 50 150] /F 6 /T (Ann) "
       "/M (D:20150102030405+08'00') /Contents <FEFF00480069> /C [1 0 0.5] >>",
       "<< /Subtype /Square /Rect [0 0 10 10] /BS << /W 2 /S /D /D [4 2] >> "
       "/Border [0 0 3 [0 0]] >>"});
  ASSERT_EQ(list.size(), 3u);
  const Annotation& text = list[0];
  EXPECT_EQ(text.object_number, 5);
  EXPECT_EQ(text.subtype, "Text");
  ASSERT_TRUE(text.has_rect);
  // The Rect gives the corners (100, 200) and (50, 150), so the smaller x, 50, is expected as left
  // and the larger y, 200, as top.
  EXPECT_DOUBLE_EQ(text.rect.left, 50);
  EXPECT_DOUBLE_EQ(text.rect.top, 200);
  EXPECT_EQ(text.flags, 6);
  EXPECT_EQ(text.title, L"Ann");
  EXPECT_EQ(text.modified, "D:20150102030405+08'00'");
  // FEFF marks big-endian UTF-16, and 0048 0069 are H and i.
  EXPECT_EQ(text.contents, L"Hi");
  EXPECT_EQ(text.color, (std::vector<double>{1, 0, 0.5}));
  EXPECT_FALSE(text.appearance);
  EXPECT_EQ(list[1].subtype, "Popup");
  // The Popup is written directly in the array, so it has no object number to report.
  EXPECT_EQ(list[1].object_number, -1);
  const Annotation& square = list[2];
  EXPECT_TRUE(square.has_bs);
  EXPECT_DOUBLE_EQ(square.bs_width, 2);
  EXPECT_EQ(square.bs_style, 'D');
  EXPECT_EQ(square.bs_dash, (std::vector<double>{4, 2}));
  EXPECT_TRUE(square.has_border);
  // The dash array inside Border counts as 0 in this list and is kept apart in border_dash. BS and
  // Border are both reported; neither hides the other.
  EXPECT_EQ(square.border, (std::vector<double>{0, 0, 3, 0}));
  EXPECT_TRUE(square.border_has_dash);
  EXPECT_EQ(square.border_dash, (std::vector<double>{0, 0}));
}

TEST_F(PdfAnnot, NormalAppearanceRunsIntoObjects) {
  // Object 5 has one stream under /N. Widget 7 has a dictionary of states there, and its /AS /On
  // has to select object 8.
  auto list = Annots("[5 0 R 7 0 R]",
                     {"<< /Subtype /Square /Rect [10 10 110 60] /AP << /N 6 0 R >> >>",
                      Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Matrix [1 0 0 1 0 0]",
                             "0 0 1 rg 0 0 100 50 re f"),
                      "<< /Subtype /Widget /Rect [0 0 5 5] /AS /On "
                      "/AP << /N << /On 8 0 R /Off 9 0 R >> >> >>",
                      Stream("/BBox [0 0 5 5]", "0 0 5 5 re f 1 1 2 2 re f"),
                      Stream("/BBox [0 0 5 5]", "")});
  ASSERT_EQ(list.size(), 2u);
  ASSERT_TRUE(list[0].appearance);
  EXPECT_EQ(list[0].appearance->object_number, 6);
  EXPECT_DOUBLE_EQ(list[0].appearance->bbox.Width(), 100);
  // The rg operator sets a colour and paints nothing, so the filled rectangle is the sole object.
  ASSERT_EQ(list[0].appearance->objects.size(), 1u);
  EXPECT_EQ(list[0].appearance->objects[0]->kind, pdf_engine::kKindPath);
  ASSERT_TRUE(list[1].appearance);
  // The On stream fills twice and the Off stream is empty, so a count of 2 also shows which state
  // was taken.
  EXPECT_EQ(list[1].appearance->objects.size(), 2u);
}

TEST_F(PdfAnnot, FieldTypeAndValueInheritedThroughParent) {
  // FT and V sit two levels up, in object 7; object 6 has neither, so the lookup must pass through
  // it.
  auto list = Annots("[5 0 R]", {"<< /Subtype /Widget /Rect [0 0 5 5] /Parent 6 0 R >>",
                                 "<< /Parent 7 0 R >>",
                                 "<< /FT /Sig /V << /ExtraSignInfo (x) >> >>"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].field_type, "Sig");
  EXPECT_TRUE(list[0].value_is_dict);
  // ExtraSignInfo is a mere string here; being present is enough for the flag.
  EXPECT_TRUE(list[0].has_sign_info);
}

TEST_F(PdfAnnot, ParentCycleEnds) {
  // Objects 5 and 6 name each other as Parent and neither has FT, so the walk must stop by itself
  // and leave the type empty.
  auto list = Annots("[5 0 R]", {"<< /Subtype /Widget /Rect [0 0 5 5] /Parent 6 0 R >>",
                                 "<< /Parent 5 0 R >>"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].field_type, "");
}

TEST_F(PdfAnnot, NextChainBreadthFirstAndCycleEnds) {
  // 6 -> [7 8], 7 -> 9, 8 -> 6 (cycle), 9 -> 7 (cycle)
  auto list = Annots("[5 0 R]", {"<< /Subtype /Link /Rect [0 0 5 5] /A 6 0 R >>",
                                 "<< /S /URI /URI (a) /Next [7 0 R 8 0 R] >>",
                                 "<< /S /URI /URI (b) /Next 9 0 R >>",
                                 "<< /S /URI /URI (c) /Next 6 0 R >>",
                                 "<< /S /URI /URI (d) /Next 7 0 R >>"});
  ASSERT_EQ(list.size(), 1u);
  std::vector<std::string> uris;
  for (const auto& action : list[0].actions) uris.push_back(action.uri);
  // Both of a's successors, b and c, come before d, which follows b; depth first would give a, b,
  // d, c. The links back to 6 and 7 add no second entry.
  EXPECT_EQ(uris, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(PdfAnnot, ActionKinds) {
  // Object 6 starts the chain and its /Next lists 7 to 11, giving six actions in that order; 12
  // and 13 are the embedded files.
  auto list = Annots(
      "[5 0 R]",
      {"<< /Subtype /Link /Rect [0 0 5 5] /A 6 0 R >>",
       "<< /S /GoTo /D [3 0 R /FitBH 500] /Next [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
       "<< /S /URI /URI (page.html) >>",
       "<< /S /Sound /Repeat true /Volume 0.5 /F << /F (a.wav) /EF << /F 12 0 R >> >> >>",
       "<< /S /Rendition /OP 1 /R << /S /MR /C << /CT (video/mp4) /D << /UF (m.mp4) "
       "/EF << /F 13 0 R >> >> >> >> >>",
       "<< /S /Movie >>", "<< /S /JavaScript /JS (x) >>",
       Stream("", "RIFF"), Stream("", "MP4!")},
      "/URI << /Base (http://example.com/docs/) >>");
  ASSERT_EQ(list.size(), 1u);
  const auto& a = list[0].actions;
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].type, pdf_engine::kActionGoTo);
  ASSERT_TRUE(a[0].has_dest);
  EXPECT_EQ(a[0].dest.page_index, 0);
  EXPECT_EQ(a[0].dest.zoom_mode, 7);
  // FitBH takes a single number, the top coordinate, yet it is stored at index 2 and not at 0.
  EXPECT_DOUBLE_EQ(a[0].dest.numbers.at(2), 500);
  EXPECT_EQ(a[1].type, pdf_engine::kActionUri);
  // The relative page.html is resolved against the Base in the catalog's /URI dictionary.
  EXPECT_EQ(a[1].uri, "http://example.com/docs/page.html");
  EXPECT_EQ(a[2].type, pdf_engine::kActionSound);
  EXPECT_TRUE(a[2].has_file);
  EXPECT_EQ(a[2].file.name, L"a.wav");
  EXPECT_EQ(a[2].file.data, "RIFF");
  EXPECT_TRUE(a[2].repeat);
  // The action has no Synchronous entry, so this checks the default.
  EXPECT_FALSE(a[2].synchronous);
  EXPECT_DOUBLE_EQ(a[2].volume, 0.5);
  EXPECT_EQ(a[3].type, pdf_engine::kActionRendition);
  EXPECT_EQ(a[3].rendition_kind, "MR");
  EXPECT_EQ(a[3].content_type, "video/mp4");
  EXPECT_EQ(a[3].operation, 1);
  EXPECT_EQ(a[3].file.data, "MP4!");
  EXPECT_EQ(a[4].type, pdf_engine::kActionMovie);
  // The JavaScript action keeps its place in the list with the unsupported type instead of being
  // dropped.
  EXPECT_EQ(a[5].type, pdf_engine::kActionUnsupported);
}

TEST_F(PdfAnnot, UriWithSchemeIgnoresBase) {
  auto list = Annots("[5 0 R]", {"<< /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (mailto:a@b) >> >>"},
                     "/URI << /Base (http://example.com) >>");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].actions.at(0).uri, "mailto:a@b");
}

TEST_F(PdfAnnot, EmbeddedFileDecodedWhole) {
  std::string hex;
  // Writes each byte as two hex digits, so the byte 1 becomes 01. The escape in the literal ends
  // at g, which is no hex digit, so the string has six bytes, matching /Size.
  for (unsigned char c : std::string("tar\x01gz")) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // ASCIIHexDecode data ends with this sign.
  hex += ">";
  auto list = Annots("[5 0 R 8 0 R]",
                     {"<< /Subtype /FileAttachment /Rect [0 0 5 5] /FS 6 0 R >>",
                      "<< /Type /Filespec /F (old.bin) /UF <FEFF007200e90070006f00720074002e007400610072002e0067007a> "
                      "/EF << /F 7 0 R >> >>",
                      Stream("/Type /EmbeddedFile /Subtype /application#2Fgzip /Filter /ASCIIHexDecode "
                             "/Params << /CreationDate (D:20200304050607) /Size 6 >>",
                             hex),
                      "<< /Subtype /FileAttachment /Rect [0 0 5 5] /FS (plain.txt) >>"});
  ASSERT_EQ(list.size(), 2u);
  ASSERT_TRUE(list[0].has_file);
  const auto& file = list[0].file;
  // The name comes from /UF, although /F comes first in the dictionary with old.bin.
  EXPECT_EQ(file.name, L"r\u00e9port.tar.gz");
  EXPECT_TRUE(file.has_embedded);
  EXPECT_EQ(file.data, std::string("tar\x01gz"));
  // In a PDF name #2F stands for a slash.
  EXPECT_EQ(file.subtype, "application/gzip");
  EXPECT_EQ(file.creation_date, "D:20200304050607");
  EXPECT_TRUE(file.has_size);
  EXPECT_DOUBLE_EQ(file.size, 6);
  ASSERT_TRUE(list[1].has_file);
  // A file specification may be a bare string, which gives a name and no embedded data.
  EXPECT_EQ(list[1].file.name, L"plain.txt");
  EXPECT_FALSE(list[1].file.has_embedded);
}

TEST_F(PdfAnnot, OpenActionChain) {
  auto list = Annots("[]", {"<< /S /URI /URI (x) /Next 6 0 R >>", "<< /S /URI /URI (y) /Next 5 0 R >>"},
                     "/OpenAction 5 0 R");
  EXPECT_TRUE(list.empty());
  // Reads the document that Annots loaded, so it must follow that call. Objects 5 and 6 are each
  // other's /Next, and two entries mean each was taken once.
  auto chain = pdf_engine::OpenActionChain(*doc_);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[1].uri, "y");
}

TEST_F(PdfAnnot, NoAnnotsOrBadIndex) {
  // Here 5 is a plain number, not a reference, so /Annots is no array. The document it loads has
  // one page, which makes 1 and -1 both out of range below.
  EXPECT_TRUE(Annots("5", {"(not an array)"}).empty());
  EXPECT_TRUE(pdf_engine::PageAnnotations(*doc_, 1).empty());
  EXPECT_TRUE(pdf_engine::PageAnnotations(*doc_, -1).empty());
}

}  // namespace
