// Annotations, actions and attachments of converted pages: the subtype
// table, flags, PDF dates, appearances, link actions, destinations and the
// attached files.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/ca_charset.h"
#include "base/ica_stream_reader.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_attachments.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page_object.h"
#include "pdf/pdf_actions.h"
#include "pdf/pdf_annots.h"
#include "pdf_converted_page.h"
#include "pdf_writer.h"

namespace {

// Wide strings are brought to UTF-8 so they compare by value with plain literals and print
// readably when a check fails.
std::string Utf8(const CCA_WString& text) { return CA_WideToUTF8(text.GetCStr()).GetCStr(); }

// Runs the subtype table on its own, without a PDF. An empty subtype means the kind has no name of
// its own, and a converted annotation then reads "None", as the Redact and Link tests below show.
// Popup gets type 0, which marks it as not converted. A subtype the table does not hold, such as
// "Unheard", falls back to a watermark with no subtype.
TEST(PdfAnnotTables, SubtypeMapping) {
  struct Row {
    const char* pdf;
    int type;
    const char* subtype;
  };
  const Row rows[] = {
      {"Text", OFD_ANNOT_STAMP, "Text"},         {"Link", OFD_ANNOT_LINK, ""},
      {"FreeText", OFD_ANNOT_STAMP, "FreeText"}, {"Caret", OFD_ANNOT_STAMP, "Caret"},
      {"Sound", OFD_ANNOT_STAMP, "Sound"},       {"Movie", OFD_ANNOT_STAMP, "Movie"},
      {"3D", OFD_ANNOT_STAMP, "3D"},             {"Stamp", OFD_ANNOT_STAMP, ""},
      {"Line", OFD_ANNOT_PATH, "Line"},          {"Square", OFD_ANNOT_PATH, "Square"},
      {"Circle", OFD_ANNOT_PATH, "Circle"},      {"Polygon", OFD_ANNOT_PATH, "Polygon"},
      {"PolyLine", OFD_ANNOT_PATH, "PolyLine"},  {"Ink", OFD_ANNOT_PATH, "Ink"},
      {"Highlight", OFD_ANNOT_HIGHLIGHT, "Highlight"}, {"Underline", OFD_ANNOT_HIGHLIGHT, "Underline"},
      {"Squiggly", OFD_ANNOT_HIGHLIGHT, "Squiggly"},   {"StrikeOut", OFD_ANNOT_HIGHLIGHT, "StrikeOut"},
      {"FileAttachment", OFD_ANNOT_WATERMARK, "FileAttachment"},
      {"PrinterMark", OFD_ANNOT_WATERMARK, "PrinterMark"},
      {"TrapNet", OFD_ANNOT_WATERMARK, "TrapNet"},     {"Watermark", OFD_ANNOT_WATERMARK, ""},
      {"Widget", OFD_ANNOT_STAMP, "Stamp"},            {"Screen", OFD_ANNOT_LINK, "link"},
      {"Popup", 0, ""},                                {"Redact", OFD_ANNOT_WATERMARK, ""},
      {"Unheard", OFD_ANNOT_WATERMARK, ""},
  };
  for (const Row& row : rows) {
    const PdfAnnotKind kind = PdfAnnotKindOf(row.pdf);
    EXPECT_EQ(kind.type, row.type) << row.pdf;
    EXPECT_EQ(kind.subtype, row.subtype) << row.pdf;
  }
}

// The keys are the PDF flag bits: 1 invisible, 2 hidden, 4 print, 8 no zoom, 0x10 no rotate, 0x20
// no view, 0x40 read only. Hidden wins over print: 2 | 4 gives an annotation that is neither
// visible nor printed. Hidden also sets read-only, which invisible and no view do not.
TEST(PdfAnnotTables, Flags) {
  struct Row {
    int flags;
    bool visible, print, readOnly, noZoom, noRotate;
  };
  const Row rows[] = {
      {0, true, false, false, false, false},   {1, false, false, false, false, false},
      {0x20, false, false, false, false, false}, {2, false, false, true, false, false},
      {2 | 4, false, false, true, false, false}, {4, true, true, false, false, false},
      {8 | 0x10, true, false, false, true, true}, {0x40, true, false, true, false, false},
  };
  for (const Row& row : rows) {
    // A fresh annotation for each row keeps a flag set by one row from leaking into the next.
    COFD_Annot annot(OFD_ANNOT_STAMP);
    PdfApplyAnnotFlags(row.flags, &annot);
    EXPECT_EQ(annot.m_Visible, row.visible) << row.flags;
    EXPECT_EQ(annot.m_Print, row.print) << row.flags;
    EXPECT_EQ(annot.m_ReadOnly, row.readOnly) << row.flags;
    EXPECT_EQ(annot.m_NoZoom, row.noZoom) << row.flags;
    EXPECT_EQ(annot.m_NoRotate, row.noRotate) << row.flags;
  }
}

// The leading "D:" is optional, and reading stops at the first character that is not a digit, so
// "D:2015-01" keeps just the year. Fields that are missing are left off rather than filled in. The
// time zone is dropped without shifting the clock: 03:04:05+08'00' stays 03:04:05. Text that does
// not start with digits gives an empty date.
TEST(PdfAnnotTables, Dates) {
  const std::pair<const char*, const char*> rows[] = {
      {"D:20150102030405+08'00'", "2015-01-02 03:04:05"},
      {"20150102030405Z", "2015-01-02 03:04:05"},
      {"D:2015", "2015"},
      {"D:201501", "2015-01"},
      {"D:2015010203", "2015-01-02 03"},
      {"D:201501020304", "2015-01-02 03:04"},
      {"D:2015-01", "2015"},
      {"D:", ""},
      {"", ""},
      {"x2015", ""},
      {"D:X2015", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(Utf8(PdfDateToOfd(row.first)), row.second) << row.first;
}

// The expected values follow a scale of 100 with one added and a cap at 100: 0.5 gives 50 + 1 =
// 51, 0.99 gives 99 + 1 = 100, and 1.0 would give 101 but is capped. Zero, negative and
// vanishingly small volumes stay 0 and do not get the added one.
TEST(PdfAnnotTables, SoundVolume) {
  EXPECT_EQ(PdfSoundVolume(0.5), 51);
  EXPECT_EQ(PdfSoundVolume(0.99), 100);
  EXPECT_EQ(PdfSoundVolume(1.0), 100);
  EXPECT_EQ(PdfSoundVolume(3.0), 100);
  EXPECT_EQ(PdfSoundVolume(0), 0);
  EXPECT_EQ(PdfSoundVolume(0.00005), 0);
  EXPECT_EQ(PdfSoundVolume(-1), 0);
}

// A media extension is what follows the first separator, with slashes taken out so it can stand in
// a file name: "a.b/c.wav" leaves "b/c.wav" and so "bc.wav". Attachment names work the other way
// round: the last path part is kept, split at its last dot, and an empty or ".." base becomes
// "attachment".
TEST(PdfAnnotTables, MediaExtensionsAndAttachmentNames) {
  EXPECT_EQ(PdfMediaExtension("song.mp3", '.'), "mp3");
  EXPECT_EQ(PdfMediaExtension("a.b/c.wav", '.'), "bc.wav");
  EXPECT_EQ(PdfMediaExtension("video/mp4", '/'), "mp4");
  EXPECT_EQ(PdfMediaExtension("video/x/y", '/'), "xy");
  EXPECT_EQ(PdfMediaExtension("noext", '.'), "");
  struct Row {
    const char* name;
    const char* base;
    const char* extension;
  };
  const Row rows[] = {
      {"report.tar.gz", "report.tar", "gz"}, {"dir/sub\\x.pdf", "x", "pdf"},
      {"../../etc/passwd", "passwd", ""},    {"..", "attachment", ""},
      {"a/", "attachment", ""},              {"", "attachment", ""},
      {".hidden", "attachment", "hidden"},
  };
  for (const Row& row : rows) {
    std::string base, extension;
    PdfAttachmentFileName(row.name, &base, &extension);
    EXPECT_EQ(base, row.base) << row.name;
    EXPECT_EQ(extension, row.extension) << row.name;
  }
}

// The length is counted from the data itself, so binary bytes may be passed as they are. The line
// break before endstream is not part of the count.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One 612 x 792 page whose /Annots is annots; extra objects from 5 on.
class PdfAnnots : public pdf_test::ConvertedPageTest {
 protected:
  // Returns the first page's annotations, or null when the document did not load or holds no
  // annotation list, so callers assert on it before use. The tests do not free the result, and
  // document_ must stay loaded while they use it. This overload hides the fixture's Convert that
  // takes a page plan.
  COFD_PageAnnots* Convert(const std::string& annots, const std::vector<std::string>& extra,
                           const std::string& catalogExtra = "", const std::string& content = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots " + annots + " >>",
        Stream("", content)};
    // An object's number is its place in this list, so the first extra becomes 5 0 R. Another
    // fixed object put before this line would break the references in every test below.
    objects.insert(objects.end(), extra.begin(), extra.end());
    const std::string path = dir_ + "/annots" + std::to_string(++count_) + ".pdf";
    EXPECT_TRUE(pdf_test::WriteFile(path, pdf_test::WritePdf(objects)));
    EXPECT_TRUE(LoadFirstPage(path));
    if (!document_) return nullptr;
    COFD_Annotations* list = document_->GetAnnotations();
    return list ? list->GetPageAnnots(document_->GetPageID(0)) : nullptr;
  }
};

// Three annotations go in and two come out. The popup is dropped although its parent points to it,
// so the Redact annotation, third in the PDF, is found at index 1.
TEST_F(PdfAnnots, PopupDroppedParentKeptAndTexts) {
  COFD_PageAnnots* annots = Convert(
      "[5 0 R 6 0 R 7 0 R]",
      {"<< /Subtype /Text /Rect [72 692 144 764] /F 2 /T (Ann) /M (D:20150102030405+08'00') "
       "/Contents (Hello) /Popup 6 0 R >>",
       "<< /Subtype /Popup /Rect [0 0 10 10] /Parent 5 0 R >>", "<< /Subtype /Redact /Rect [0 0 10 10] >>"});
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->GetCount(), 2);
  COFD_Annot* text = annots->GetAt(0);
  EXPECT_EQ(text->GetType(), OFD_ANNOT_STAMP);
  EXPECT_STREQ(text->GetSubtype().GetCStr(), "Text");
  EXPECT_EQ(Utf8(text->m_Creator), "Ann");
  EXPECT_EQ(Utf8(text->m_LastModDate), "2015-01-02 03:04:05");
  EXPECT_EQ(Utf8(text->m_Remark), "Hello");
  EXPECT_FALSE(text->m_Visible);
  EXPECT_FALSE(text->m_Print);
  EXPECT_TRUE(text->m_ReadOnly);
  // Boundaries are millimetres measured from the page's top-left corner, while /Rect counts points
  // from the bottom. The top is 792 - 764 = 28 points down, about 9.88 mm, and the 72-point sides
  // are 25.4 mm.
  const CCA_RectF& box = text->GetBoundary();
  EXPECT_NEAR(box.left, 25.4, 0.01);
  EXPECT_NEAR(box.top, 10 * 25.4 / 72 * 2.8, 0.3);  // 28 pt from the top
  EXPECT_NEAR(box.Width(), 25.4, 0.01);
  EXPECT_NEAR(box.Height(), 25.4, 0.01);
  COFD_Annot* redact = annots->GetAt(1);
  EXPECT_EQ(redact->GetType(), OFD_ANNOT_WATERMARK);
  EXPECT_STREQ(redact->GetSubtype().GetCStr(), "None");
}

// A link that draws nothing still needs an object to carry its action. The conversion makes a path
// that is not visible, stroked or filled and hangs the URI on it. The Screen annotation has
// neither an action nor a border and so gets an empty block.
TEST_F(PdfAnnots, LinkWithoutAppearanceGetsInvisibleRectangleWithUri) {
  COFD_PageAnnots* annots =
      Convert("[5 0 R 6 0 R]", {"<< /Subtype /Link /Rect [100 100 200 150] /Border [0 0 0] "
                                "/A << /S /URI /URI (https://example.com/) >> >>",
                                "<< /Subtype /Screen /Rect [0 0 5 5] >>"});
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->GetCount(), 2);
  COFD_Annot* link = annots->GetAt(0);
  EXPECT_EQ(link->GetType(), OFD_ANNOT_LINK);
  EXPECT_STREQ(link->GetSubtype().GetCStr(), "None");
  COFD_PageBlock* block = link->GetAppearance();
  ASSERT_TRUE(block);
  ASSERT_EQ(block->GetObjectCount(), 1);
  auto* path = static_cast<COFD_PathObject*>(block->GetObjectAt(0));
  ASSERT_EQ(path->GetType(), OFD_OBJ_PATH);
  EXPECT_FALSE(path->m_Visible);
  EXPECT_FALSE(path->m_Stroke);
  EXPECT_FALSE(path->m_Fill);
  ASSERT_TRUE(path->GetActions());
  ASSERT_EQ(path->GetActions()->GetSize(), 1);
  auto* uri = static_cast<COFD_ActionURI*>((*path->GetActions())[0]);
  EXPECT_EQ(uri->m_type, OFD_ACTION_URI);
  // URI actions are expected on the DO event, while the go-to and sound actions in the tests below
  // are expected on CLICK.
  EXPECT_EQ(uri->m_event, OFD_EVENT_DO);
  EXPECT_EQ(Utf8(uri->m_uri), "https://example.com/");
  COFD_Annot* screen = annots->GetAt(1);
  EXPECT_EQ(screen->GetType(), OFD_ANNOT_LINK);
  EXPECT_STREQ(screen->GetSubtype().GetCStr(), "link");
  // Without a date in the PDF, the conversion's date.
  EXPECT_TRUE(std::regex_match(Utf8(screen->m_LastModDate), std::regex("\\d{4}-\\d{2}-\\d{2}")))
      << Utf8(screen->m_LastModDate);
  // No actions, nothing to draw: the appearance is there, empty.
  ASSERT_TRUE(screen->GetAppearance());
  EXPECT_EQ(screen->GetAppearance()->GetObjectCount(), 0);
}

// Covers the two ways to name a destination, /Dest on the annotation and /D in a GoTo action.
// Expected destination types are 0 for XYZ, 2 for FitBH and 4 for FitR. Positions are turned from
// points above the page's bottom into millimetres below its top.
TEST_F(PdfAnnots, GotoDestinations) {
  COFD_PageAnnots* annots = Convert(
      "[5 0 R 6 0 R 7 0 R]",
      {"<< /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /FitBH 500] >>",
       "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [3 0 R /XYZ 72 720 2] >> >>",
       "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [3 0 R /FitR 72 72 144 144] >> >>"});
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->GetCount(), 3);
  // Gives the first action of the annotation's single object, or null when the appearance has
  // another number of objects or no actions. The tests can then assert on one pointer instead of
  // on every step.
  auto gotoOf = [&](int i) -> COFD_ActionGoto* {
    COFD_PageBlock* block = annots->GetAt(i)->GetAppearance();
    if (!block || block->GetObjectCount() != 1 || !block->GetObjectAt(0)->GetActions()) return nullptr;
    return static_cast<COFD_ActionGoto*>((*block->GetObjectAt(0)->GetActions())[0]);
  };
  const float k = 25.4f / 72;
  COFD_ActionGoto* fith = gotoOf(0);
  ASSERT_TRUE(fith);
  EXPECT_EQ(fith->m_event, OFD_EVENT_CLICK);
  EXPECT_EQ(fith->m_destType, 2);
  // 500 points up on a 792-point page is 292 points down, about 103.01 mm.
  EXPECT_NEAR(fith->m_top, (792 - 500) * k, 0.001);
  EXPECT_EQ(fith->m_pageID, document_->GetPageID(0));
  COFD_ActionGoto* xyz = gotoOf(1);
  ASSERT_TRUE(xyz);
  EXPECT_EQ(xyz->m_destType, 0);
  EXPECT_NEAR(xyz->m_left, 72 * k, 0.001);
  EXPECT_NEAR(xyz->m_top, 72 * k, 0.001);
  EXPECT_FLOAT_EQ(xyz->m_zoom, 2);
  COFD_ActionGoto* fitr = gotoOf(2);
  ASSERT_TRUE(fitr);
  EXPECT_EQ(fitr->m_destType, 4);
  EXPECT_NEAR(fitr->m_left, 72 * k, 0.001);
  EXPECT_NEAR(fitr->m_right, 144 * k, 0.001);
  // FitR lists left, bottom, right and top. Turning the y axis makes the higher PDF value the
  // smaller distance, so 144 becomes the top at 648 points and 72 the bottom at 720.
  EXPECT_NEAR(fitr->m_top, (792 - 144) * k, 0.001);
  EXPECT_NEAR(fitr->m_bottom, (792 - 72) * k, 0.001);
}

// Action a leads to b and c, b leads to d, c leads back to a, and d leads back to b. The expected
// order a, b, c, d takes all direct followers before theirs; going depth first would give a, b, d,
// c. Actions already taken are skipped, which ends both loops and keeps duplicates out.
TEST_F(PdfAnnots, NextChainBreadthFirstCycleEnds) {
  COFD_PageAnnots* annots =
      Convert("[5 0 R]", {"<< /Subtype /Link /Rect [0 0 10 10] /A 6 0 R >>",
                          "<< /S /URI /URI (a) /Next [7 0 R 8 0 R] >>", "<< /S /URI /URI (b) /Next 9 0 R >>",
                          "<< /S /URI /URI (c) /Next 6 0 R >>", "<< /S /URI /URI (d) /Next 7 0 R >>"});
  ASSERT_TRUE(annots);
  COFD_PageBlock* block = annots->GetAt(0)->GetAppearance();
  ASSERT_TRUE(block);
  COFD_ActionArray* actions = block->GetObjectAt(0)->GetActions();
  ASSERT_TRUE(actions);
  std::vector<std::string> uris;
  for (int i = 0; i < actions->GetSize(); ++i) uris.push_back(Utf8(static_cast<COFD_ActionURI*>((*actions)[i])->m_uri));
  EXPECT_EQ(uris, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The sound's /Next leads to the rendition, so one link carries two actions in that order. Both
// media files are embedded through /EF and must become resources with separate positive IDs.
TEST_F(PdfAnnots, SoundAndRendition) {
  COFD_PageAnnots* annots = Convert(
      "[5 0 R]",
      {"<< /Subtype /Link /Rect [0 0 10 10] /A 6 0 R >>",
       "<< /S /Sound /Volume 0.5 /Repeat true /F << /F (tune.wav) /EF << /F 8 0 R >> >> /Next 7 0 R >>",
       "<< /S /Rendition /OP 2 /R << /S /MR /C << /CT (video/mp4) /D << /F (m.mp4) /EF << /F 9 0 R >> >> >> >> >>",
       Stream("", "RIFFdata"), Stream("", "MP4data")});
  ASSERT_TRUE(annots);
  COFD_ActionArray* actions = annots->GetAt(0)->GetAppearance()->GetObjectAt(0)->GetActions();
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->GetSize(), 2);
  auto* sound = static_cast<COFD_ActionSound*>((*actions)[0]);
  ASSERT_EQ(sound->m_type, OFD_ACTION_SOUND);
  EXPECT_EQ(sound->m_event, OFD_EVENT_CLICK);
  EXPECT_EQ(sound->m_volume, 51);
  EXPECT_TRUE(sound->m_repeat);
  // The action has no /Synchronous entry, and PDF takes that as false.
  EXPECT_FALSE(sound->m_synchronous);
  EXPECT_GT(sound->m_resourceID, 0);
  auto* movie = static_cast<COFD_ActionMovie*>((*actions)[1]);
  ASSERT_EQ(movie->m_type, OFD_ACTION_MOVIE);
  // The number is the rendition's /OP value carried over unchanged.
  EXPECT_EQ(movie->m_operator, 2);
  EXPECT_NE(movie->m_resourceID, sound->m_resourceID);
  EXPECT_GT(movie->m_resourceID, 0);
}

// Object 6 is the highlight's form and not an annotation, so the squares, objects 7, 8 and 9, sit
// at indexes 1 to 3.
TEST_F(PdfAnnots, AppearanceFormAndBorders) {
  COFD_PageAnnots* annots = Convert(
      "[5 0 R 7 0 R 8 0 R 9 0 R]",
      {"<< /Subtype /Highlight /Rect [100 100 300 200] /AP << /N 6 0 R >> >>",
       Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 50]", "1 1 0 rg 0 0 100 50 re f"),
       "<< /Subtype /Square /Rect [0 0 100 100] /BS << /W 4 /S /D >> /C [1 0 0] >>",
       "<< /Subtype /Square /Rect [0 0 100 100] /Border [0 0 2 [0 0]] >>",
       "<< /Subtype /Square /Rect [0 0 100 100] /Border [0 0 2 [3 1 2]] >>"});
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->GetCount(), 4);
  COFD_PageBlock* highlight = annots->GetAt(0)->GetAppearance();
  ASSERT_TRUE(highlight);
  ASSERT_EQ(highlight->GetObjectCount(), 1);
  COFD_PageObject* composite = highlight->GetObjectAt(0);
  EXPECT_EQ(composite->GetType(), OFD_OBJ_COMPOSITE);
  // Neither the annotation nor its form names a blend mode, so this value comes from the
  // conversion of highlights.
  EXPECT_EQ(composite->GetBlendMode(), 18);
  const float k = 25.4f / 72;
  // The 100 x 50 form fills the 200 x 100 point rectangle.
  EXPECT_NEAR(composite->m_Boundary.left, 0, 0.01);
  // The boundary is relative to the annotation's own box, which is why it starts at 0 although
  // /Rect starts at 100.
  EXPECT_NEAR(composite->m_Boundary.top, 0, 0.01);
  EXPECT_NEAR(composite->m_Boundary.Width(), 200 * k, 0.01);
  EXPECT_NEAR(composite->m_Boundary.Height(), 100 * k, 0.01);
  // The scale is 200 / 100 = 2 across and 100 / 50 = 2 down, times the factor from points to
  // millimetres.
  EXPECT_NEAR(composite->m_CTM.a, 2 * k, 0.001);
  EXPECT_NEAR(composite->m_CTM.d, 2 * k, 0.001);

  COFD_PageBlock* dashed = annots->GetAt(1)->GetAppearance();
  ASSERT_TRUE(dashed);
  auto* path = static_cast<COFD_PathObject*>(dashed->GetObjectAt(0));
  ASSERT_EQ(path->GetType(), OFD_OBJ_PATH);
  EXPECT_TRUE(path->m_Stroke);
  EXPECT_NEAR(path->m_LineWidth, 4 * k, 0.001);
  // The border style asks for dashes but gives no /D array, so PDF's default of 3 points applies.
  // The single entry is written as two, a dash and a gap.
  ASSERT_EQ(path->m_DashPattern.GetSize(), 2);
  EXPECT_NEAR(path->m_DashPattern[0], 3 * k, 0.001);
  ASSERT_TRUE(path->GetStrokeColor());

  // All-zero dashes draw nothing: an empty appearance.
  ASSERT_TRUE(annots->GetAt(2)->GetAppearance());
  EXPECT_EQ(annots->GetAt(2)->GetAppearance()->GetObjectCount(), 0);
  COFD_PageBlock* padded = annots->GetAt(3)->GetAppearance();
  ASSERT_TRUE(padded);
  auto* odd = static_cast<COFD_PathObject*>(padded->GetObjectAt(0));
  // A pattern with an odd number of entries is padded to an even one by repeating its last value:
  // 3 1 2 becomes 3 1 2 2.
  ASSERT_EQ(odd->m_DashPattern.GetSize(), 4);
  EXPECT_NEAR(odd->m_DashPattern[3], 2 * k, 0.001);
}

// The two signature fields differ just in /V, whose value here carries /ExtraSignInfo. One of them
// is expected to leave the annotation list.
TEST_F(PdfAnnots, SignatureWidgetParameter) {
  COFD_PageAnnots* annots =
      Convert("[5 0 R 6 0 R]", {"<< /Subtype /Widget /FT /Sig /Rect [0 0 10 10] >>",
                                "<< /Subtype /Widget /FT /Sig /Rect [0 0 10 10] /V << /ExtraSignInfo (x) >> >>"});
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->GetCount(), 1);  // the signing widget is no annotation
  EXPECT_STREQ(annots->GetAt(0)->GetSubtype().GetCStr(), "Stamp");
  // This value is not in the PDF; the conversion adds it as a fixed parameter.
  EXPECT_STREQ(annots->GetAt(0)->GetParameter("userinfo.userid").GetCStr(), "user_id_pemdar_pdf2ofd");
}

TEST_F(PdfAnnots, Attachment) {
  // The annotation list is not needed here, since attachments belong to the document. In the
  // subtype name, #2F is PDF's escape for a slash, so the format reads application/gzip.
  Convert("[5 0 R]",
          {"<< /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec /F (docs/report.tar.gz) "
           "/EF << /F 6 0 R >> >> >>",
           Stream("/Type /EmbeddedFile /Subtype /application#2Fgzip "
                  "/Params << /CreationDate (D:20200304050607Z) /Size 8 >>",
                  "\x1f\x8b" "bytes!")});
  ASSERT_TRUE(document_);
  COFD_Attachments* attachments = document_->GetAttachments();
  ASSERT_TRUE(attachments);
  ASSERT_EQ(attachments->GetCount(), 1);
  ICA_XMLNode* element = attachments->GetAt(0)->GetElement();
  // The displayed name keeps the folder from the PDF, while the stored file's location is checked
  // just for the last part of the path.
  EXPECT_EQ(Utf8(element->GetAttributeW("Name")), "docs/report.tar.gz");
  EXPECT_STREQ(element->GetAttribute("Format").GetCStr(), "application/gzip");
  EXPECT_EQ(Utf8(element->GetAttributeW("CreationDate")), "2020-03-04 05:06:07");
  EXPECT_STREQ(element->GetAttribute("Size").GetCStr(), "8");
  const std::string loc = attachments->GetAt(0)->GetFileLoc().GetCStr();
  EXPECT_NE(loc.find("report.tar.gz"), std::string::npos) << loc;
  // The stored file holds the embedded bytes unchanged.
  CCA_ArrayTemplate<CCA_String> files;
  package_->ListFiles("", files);
  std::string stored;
  for (int i = 0; i < files.GetSize(); ++i) {
    const std::string name = files[i].GetCStr();
    // Names may have folders in front, so just the 13 characters of "report.tar.gz" at the end are
    // compared. The length is tested first because the unsigned subtraction would wrap for shorter
    // names.
    if (name.size() < 13 || name.compare(name.size() - 13, 13, "report.tar.gz") != 0) continue;
    std::unique_ptr<ICA_StreamReader> reader(package_->OpenFile(name.c_str()));
    ASSERT_TRUE(reader);
    stored.resize(static_cast<size_t>(reader->GetSize()));
    ASSERT_TRUE(reader->ReadBlock(&stored[0], reader->GetSize()));
  }
  // The literal is split after \x8b because the b of "bytes" is a hex digit and would be read into
  // the escape. With no matching file, stored stays empty and this check fails.
  EXPECT_EQ(stored, std::string("\x1f\x8b" "bytes!"));
}

// The page has no annotations, so what Convert returns does not matter. The catalog's open action
// must end up on the document itself.
TEST_F(PdfAnnots, OpenAction) {
  Convert("[]", {"<< /S /URI /URI (https://example.com/start) >>"}, "/OpenAction 5 0 R");
  ASSERT_TRUE(document_);
  COFD_ActionArray* actions = document_->GetActions();
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->GetSize(), 1);
  EXPECT_EQ((*actions)[0]->m_type, OFD_ACTION_URI);
  EXPECT_EQ((*actions)[0]->m_event, OFD_EVENT_DO);
}

}  // namespace
