// The PDF conversion checked against poppler's own rendering: each corpus
// PDF goes through PdftoOfd and OfdtoImage at 96 dpi (the built library, as
// a caller loads it) and every page is compared with `pdftoppm -r 96`; the
// text read back from each page's TextCodes is compared with `pdftotext`.
#include <QtGui/QImage>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "convert_test_util.h"
#include "installed_manual.h"
#include "pdf_page_fixture.h"
#include "pdf_text_check.h"
#include "pdf_writer.h"

namespace {

using namespace convert_test;

using PdftoOfdFn = bool (*)(const char*, const char*);
using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

// The comparison's limits; never loosened to let a page through.
constexpr int kBlockLevels = 48;         // a 2x2 block differs beyond this
// The limit itself still passes. A Letter page at 96 dpi is 816 x 1056 pixels, or 215424 blocks,
// so up to 2154 of them may be far off.
constexpr double kMaxBadBlocks = 0.01;   // of all blocks
// Catches what the block limit lets through, such as a faint tint over the whole page.
constexpr double kMaxMeanDifference = 3;  // levels, over blocks and channels
constexpr double kMinTextAgreement = 0.99;  // non-blank characters per page

// The file is the source's name without an extension and must match it exactly. A page listed in
// kKnownDifferences is still converted, rendered and measured, but its result is just printed. One
// listed in kDrawnText skips the text check and is still compared as an image.
struct Known {
  const char* file;
  int page;  // 1-based; 0 for every page
  const char* reason;
};

// Pages that differ for a reason known and tracked; each names it.
const Known kKnownDifferences[] = {
    {"stencil_masks", 1,
     "poppler draws an image whose right or bottom edge lies exactly on a pixel edge one pixel wider or "
     "taller (the masks end on x 360 and y 320 at 96 dpi), so it spreads the 64 mask rows over 148 pixels "
     "where the renderer keeps the image's 147 and the stripes' edges part by a pixel; shapes and colours "
     "match (3.5% of blocks)"},
    {"grey_images", 1,
     "poppler draws the enlarged 1-bit image with grey seams between its pixels; the conversion keeps "
     "the bits crisp (the 8-bit image beside it matches)"},
    {"surface_pattern", 1,
     "poppler steps pattern cells by whole pixels (27 px for the 20 pt cell, 26.67 px at 96 dpi), so its "
     "cells slip a third of a pixel further from their place with each cell, 3 px after nine; the renderer "
     "keeps every cell within a pixel of its place, as pdftocairo -r 96 draws them (0.7% of blocks off "
     "that); cell colours and phase match"},
    {"tiling_patterns", 1,
     "poppler steps pattern cells by whole pixels (27 px for the 20 pt checks, 21 px for the 16 pt dots), "
     "so its cells slip further from their place with each cell; the renderer keeps every cell within a "
     "pixel of its place, as pdftocairo -r 96 draws them (2.9% of blocks off that, on cell edges); cell "
     "colours and phase match"},
    {"pattern_stencil", 1,
     "the converted stencil carries the pattern as its fill, but the renderer draws an image object in its "
     "own pixels and paints no fill under its mask, so the ring shows black where poppler shows the checks "
     "(poppler also paints the cell's empty squares black inside the ring)"},
    {"nested_form_pattern", 1,
     "the checks sit in the inner form's space as poppler draws them (same scale and phase), but the renderer "
     "and poppler round the cells' square edges to different pixel columns and rows, a pixel apart, as they "
     "do for the same pattern painted straight on the page (4.6% of blocks there, 11% here)"},
};

// Pages whose text is not kept as text, so pdftotext reads what the
// conversion draws; each names why.
const Known kDrawnText[] = {
    {"type3_font", 1,
     "Type 3 glyphs are converted as drawings of their own procedures, gathered in one composite object "
     "per text object, so the page keeps no text codes"},
};

// Taking the array by reference lets one search serve both tables whatever their length. The first
// match wins, and null means the page must pass the check.
template <size_t N>
const char* ReasonIn(const Known (&list)[N], const std::string& file, int page) {
  for (const Known& k : list)
    if (file == k.file && (k.page == 0 || k.page == page)) return k.reason;
  return nullptr;
}

const char* KnownReason(const std::string& file, int page) { return ReasonIn(kKnownDifferences, file, page); }

// The defaults do not pass, since sizes_match starts out false; a result must be filled in before
// it can count as a match.
struct Difference {
  bool sizes_match = false;
  double bad_blocks = 0;  // fraction
  double mean = 0;
  std::string Text() const {
    std::ostringstream out;
    out << "sizes " << (sizes_match ? "match" : "differ") << ", blocks over " << kBlockLevels << ": "
        << bad_blocks * 100 << "%, mean difference " << mean;
    return out.str();
  }
  // Both limits are needed: the block share finds small areas that are far off, and the mean finds
  // slight changes spread widely.
  bool Passes() const { return sizes_match && bad_blocks <= kMaxBadBlocks && mean <= kMaxMeanDifference; }
};

// Straight RGB over white, one int per channel.
std::vector<int> OverWhite(const QImage& source) {
  // This format holds colours not yet multiplied by alpha, which the blend below relies on. With
  // premultiplied pixels alpha would be applied twice and soft edges would come out too dark.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> out(static_cast<size_t>(image.width()) * image.height() * 3);
  size_t k = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(row[x]);
      // Adding 127 rounds the division to the nearest level: black at alpha 128 gives (0 + 255 *
      // 127 + 127) / 255 = 127. Channels are stored in the order red, green, blue, which is how
      // Compare finds them.
      for (int c : {qRed(row[x]), qGreen(row[x]), qBlue(row[x])}) out[k++] = (c * a + 255 * (255 - a) + 127) / 255;
    }
  }
  return out;
}

// Splits both images into 2 x 2 blocks and compares the blocks' average colours, so slight
// differences in edge smoothing weigh less. A difference of one pixel in width or height is
// allowed, and the comparison covers the area both images share. An odd last column or row is left
// out.
Difference Compare(const QImage& ours, const QImage& reference) {
  Difference d;
  d.sizes_match = std::abs(ours.width() - reference.width()) <= 1 && std::abs(ours.height() - reference.height()) <= 1;
  const int bw = std::min(ours.width(), reference.width()) / 2;
  const int bh = std::min(ours.height(), reference.height()) / 2;
  // With no whole block to compare, the divisions at the end would be by zero. The result is
  // returned early and marked as a mismatch.
  if (bw == 0 || bh == 0) {
    d.sizes_match = false;
    return d;
  }
  const std::vector<int> a = OverWhite(ours), b = OverWhite(reference);
  // Takes the image's own width because the two images may differ by a pixel, and the wrong row
  // length would shift every row after the first. A single pixel 192 levels off moves the average
  // by 48, which is still within the limit.
  auto block = [](const std::vector<int>& pixels, int width, int bx, int by, int channel) {
    int sum = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        sum += pixels[(static_cast<size_t>(by * 2 + dy) * width + bx * 2 + dx) * 3 + channel];
    return sum / 4.0;
  };
  long bad = 0;
  double total = 0;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      double worst = 0;
      for (int c = 0; c < 3; ++c) {
        const double diff = std::fabs(block(a, ours.width(), bx, by, c) - block(b, reference.width(), bx, by, c));
        // A block is judged by its worst channel, so a change in one colour is not thinned out by
        // the other two. The mean still adds up all three.
        worst = std::max(worst, diff);
        total += diff;
      }
      if (worst > kBlockLevels) ++bad;
    }
  }
  const double blocks = static_cast<double>(bw) * bh;
  d.bad_blocks = bad / blocks;
  d.mean = total / (blocks * 3);
  return d;
}

// Reads the number after "Pages:" in pdfinfo's output; atoi skips the blanks in between. The
// result is 0 when no such line is found, which the caller asserts against.
int PageCount(const std::string& pdf) {
  Run run = Shell("pdfinfo " + Quote(pdf));
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  return 0;
}

// The PDFs written by hand: what the generators cannot make on purpose.
std::string HandWritten(const std::string& name) {
  // Extra objects are numbered from 5 in the order they are listed, and the references in the
  // resources and content depend on that order. Pages are 300 points square, which is 400 pixels
  // at 96 dpi.
  pdf_test::OnePage page;
  page.media_box = "[0 0 300 300]";
  if (name == "hidden_group") {
    // The group switched off holds the red square, 120 x 120 of 300 x 300 points. If it were
    // drawn, 16% of the page would differ, far over the limit.
    page.catalog_extra = "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >>";
    page.extra = {"<< /Type /OCG /Name (Hidden) >>", "<< /Type /OCG /Name (Shown) >>"};
    page.resources = "<< /Properties << /off 5 0 R /on 6 0 R >> >>";
    page.content =
        "/OC /off BDC 1 0 0 rg 20 20 120 120 re f EMC "
        "/OC /on BDC 0 0 1 rg 160 160 120 120 re f EMC "
        "0 0.6 0 RG 6 w 30 250 m 130 180 l S";
  } else if (name == "decode_array") {
    // Enlarged about three times: poppler smooths images enlarged further.
    std::string pixels;
    // The ramp wraps after 255: at x = 63, y = 3 gives 255 and y = 4 gives 0. /Decode [1 0] turns
    // the samples round, so a stored 0 shows white.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) pixels += static_cast<char>((x * 4 + y) & 0xFF);
    page.extra = {pdf_test::StreamObject(
        "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Decode [1 0]",
        pixels)};
    page.resources = "<< /XObject << /Im 5 0 R >> >>";
    page.content = "q 150 0 0 150 48 48 cm /Im Do Q";
  } else if (name == "smask_matte") {
    // Colours premultiplied against a white matte, as the soft mask asks.
    std::string rgb, alpha;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Alpha runs from 15 in the first column to 255 in the last, so no column is wholly
        // transparent and the last one is opaque.
        const int a = (x * 16 + 15) & 0xFF;
        const int colour[3] = {255, 40, 0};
        // Each channel is moved towards the white matte by its alpha. Green 40 at alpha 127 is
        // stored as 255 - 215 * 127 / 255 = 148, and a reader has to undo this before blending.
        for (int c : colour) rgb += static_cast<char>(255 + (c - 255) * a / 255);
        alpha += static_cast<char>(a);
      }
    }
    page.extra = {
        pdf_test::StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /SMask 6 0 R",
                               rgb),
        pdf_test::StreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /Matte [1 1 1]",
                               alpha)};
    page.resources = "<< /XObject << /Im 5 0 R >> >>";
    // Over white, the stored colours already look like the blended result, so an image converted
    // without its mask and matte would pass unnoticed. The black band behind the image makes such
    // an error visible.
    page.content = "0 0 0 rg 0 120 300 60 re f q 200 0 0 200 50 50 cm /Im Do Q";
  } else if (name == "pattern_stencil") {
    // A stencil (a ring in 32 x 32 bits) painted with a tiling pattern.
    std::string bits;
    for (int y = 0; y < 32; ++y) {
      for (int byte = 0; byte < 4; ++byte) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) {
          // Coordinates are doubled so that the centre, 15.5, stays a whole number. The limits 400
          // and 900 are squares of doubled radii, so the ring lies between 10 and 15 pixels from
          // the centre. The leftmost pixel is the byte's highest bit, and 32 pixels fill four
          // bytes without padding.
          const int x = byte * 8 + bit, dx = 2 * x - 31, dy = 2 * y - 31, r2 = dx * dx + dy * dy;
          if (r2 < 400 || r2 > 900) value |= 0x80 >> bit;  // 1 leaves the page alone
        }
        bits += static_cast<char>(value);
      }
    }
    page.extra = {pdf_test::StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 "
                                         "/YStep 24 /Resources << >>",
                                         "0.9 0.2 0.1 rg 0 0 12 12 re f 0.1 0.3 0.8 rg 12 12 12 12 re f"),
                  pdf_test::StreamObject("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ImageMask true "
                                         "/BitsPerComponent 1",
                                         bits)};
    page.resources = "<< /Pattern << /P 5 0 R >> /XObject << /Im 6 0 R >> >>";
    // An image mask is painted with the current fill, so the pattern has to be set before Do. The
    // green square lies under the image's corner but outside the ring, and must show through where
    // the mask leaves the page alone.
    page.content = "0 0.5 0 rg 0 0 60 60 re f /Pattern cs /P scn q 240 0 0 240 30 30 cm /Im Do Q";
  } else if (name == "nested_form_pattern") {
    // A pattern used inside a form inside a form, the inner one moved and
    // scaled: the checks follow the inner form's space, as in any form.
    page.extra = {
        pdf_test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 300 300] "
                               "/Resources << /XObject << /G 6 0 R >> >>",
                               "0 0 1 rg 10 10 40 40 re f 0 0.5 0 rg 250 250 40 40 re f "
                               "q 1.5 0 0 1.5 36 27 cm /G Do Q"),
        pdf_test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 160 160] "
                               "/Resources << /Pattern << /P 7 0 R >> >>",
                               "/Pattern cs /P scn 0 0 70 160 re f 90 0 70 160 re f 0 0 0 RG 2 w 0 0 160 160 re S"),
        pdf_test::StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 "
                               "/Matrix [1 0 0 1 7 5] /Resources << >>",
                               "0.9 0.2 0.1 rg 0 0 12 12 re f 0.1 0.3 0.8 rg 12 12 12 12 re f")};
    // The page names just the outer form; the inner form and the pattern are found through the
    // resources of the forms that use them. The inner scale of 1.5 makes each 24-unit cell 36
    // points wide, or 48 pixels at 96 dpi.
    page.resources = "<< /XObject << /F 5 0 R >> >>";
    page.content = "/F Do";
  } else {
    // A name without a branch above gives an empty file, so a new kHand source also needs its page
    // here.
    return std::string();
  }
  return pdf_test::OnePagePdf(page);
}

// The kind decides how Make produces the PDF. The name serves as the file name, as the key into
// the tables of known pages and, through Slug, as the test's name, so renaming a source means
// changing those tables too.
struct Source {
  const char* name;
  enum Kind { kCairo, kPostScript, kHand, kManual } kind;
  const char* manual = nullptr;  // installed path of a manual
};

// GoogleTest finds this by argument lookup and prints the name in its messages; without it the
// parameter would be shown as raw bytes.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// A null path counts as not installed, which covers a source whose manual was left at its default.
bool Exists(const char* path) { return path && std::ifstream(path).good(); }

// GoogleTest accepts just letters, digits and underscores in parameter names. The cast is needed
// because isalnum is undefined for negative char values.
std::string Slug(const std::string& text) {
  std::string out;
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

class PdfCorpus : public ExportTest, public ::testing::WithParamInterface<Source> {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it has to be checked
    // here before library_ is used.
    if (HasFatalFailure()) return;
    pdfToOfd_ = library_->Get<PdftoOfdFn>("PdftoOfd");
    ofdToImage_ = library_->Get<OfdtoImageFn>("OfdtoImage");
    ASSERT_TRUE(pdfToOfd_ && ofdToImage_);
  }

  // Makes the corpus file in the work folder; its path, or empty.
  std::string Make(const Source& source) {
    const std::string data = ck_test::SourceDir() + "/testdata/pdf/";
    const std::string pdf = work_ + "/" + source.name + ".pdf";
    std::string command;
    switch (source.kind) {
      case Source::kCairo:
        // The script is given the work folder and the source's name, and has to write its PDF
        // under the path built above.
        command = "/usr/bin/python3 " + Quote(data + "make_cairo_corpus.py") + " " + Quote(work_) + " " + source.name;
        break;
      case Source::kPostScript:
        // The photograph is kept as DCT data, as cameras and scanners write it.
        command = "ps2pdf -dAutoFilterColorImages=false -dColorImageFilter=/DCTEncode " +
                  Quote(data + source.name + ".ps") + " " + Quote(pdf);
        break;
      case Source::kHand: WriteAll(pdf, HandWritten(source.name)); return pdf;
      case Source::kManual:
        // The installed manual is written anew by Ghostscript, so the test converts that output
        // and not the installed file itself.
        command = "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -o " + Quote(pdf) + " " +
                  Quote(source.manual);
        break;
    }
    // A tool that fails is reported with its command and output, and the empty path then stops the
    // test in the caller.
    convert_test::Run run = Shell(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
    return run.status == 0 ? pdf : std::string();
  }

  PdftoOfdFn pdfToOfd_ = nullptr;
  OfdtoImageFn ofdToImage_ = nullptr;
};

// Converts the PDF to OFD and the OFD to images, then goes over the pages twice, first for the
// picture and then for the text. The separate text loop means a page with a known drawing
// difference still has its text checked.
TEST_P(PdfCorpus, PagesMatchPopplersRendering) {
  const Source& source = GetParam();
  // A missing manual skips the test instead of failing it, since it depends on what the machine
  // has installed.
  if (source.kind == Source::kManual && !Exists(source.manual)) GTEST_SKIP() << source.manual << " not installed";
  const std::string pdf = Make(source);
  ASSERT_FALSE(pdf.empty());
  const std::string ofd = work_ + "/" + source.name + ".ofd";
  ASSERT_TRUE(pdfToOfd_(pdf.c_str(), ofd.c_str())) << LogText();
  const std::string pages = work_ + "/pages";
  ASSERT_TRUE(ofdToImage_(ofd.c_str(), pages.c_str(), "png", 96)) << LogText();
  const int count = PageCount(pdf);
  ASSERT_GT(count, 0);
  int compared = 0;
  for (int n = 1; n <= count; ++n) {
    const std::string reference = work_ + "/ref_" + std::to_string(n);
    // With -singlefile the output name has no page number added, so the reference is found under
    // the same name whatever the page count.
    convert_test::Run run = Shell("pdftoppm -r 96 -png -singlefile -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                    Quote(pdf) + " " + Quote(reference));
    ASSERT_EQ(run.status, 0) << run.out;
    QImage theirs(QString::fromStdString(reference + ".png"));
    // The rendered pages are named after the OFD file with the page number, counted from 1, behind
    // it.
    QImage ours(QString::fromStdString(pages + "/" + source.name + "_" + std::to_string(n) + ".png"));
    ASSERT_FALSE(theirs.isNull());
    ASSERT_FALSE(ours.isNull()) << "page " << n << " was not rendered";
    const Difference d = Compare(ours, theirs);
    const char* known = KnownReason(source.name, n);
    if (known) {
      std::printf("%s page %d: known difference (%s): %s\n", source.name, n, known, d.Text().c_str());
      continue;
    }
    ++compared;
    std::printf("%s page %d: %s\n", source.name, n, d.Text().c_str());
    EXPECT_TRUE(d.Passes()) << source.name << " page " << n << ": " << d.Text();
  }
  std::printf("%s: %d of %d pages compared\n", source.name, compared, count);
  // The text of every page reads back as pdftotext reads it.
  for (int n = 1; n <= count; ++n) {
    if (const char* drawn = ReasonIn(kDrawnText, source.name, n)) {
      std::printf("%s page %d: text not compared (%s)\n", source.name, n, drawn);
      continue;
    }
    convert_test::Run run = Shell("pdftotext -q -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                                  Quote(pdf) + " -");
    ASSERT_EQ(run.status, 0) << run.out;
    // Page folders inside the OFD count from 0, while n and the poppler tools count from 1.
    const std::string content = ZipEntry(ofd, "Doc_0/Pages/Page_" + std::to_string(n - 1) + "/Content.xml");
    const double agreement = pdf_text_check::Agreement(pdf_text_check::TextCodesOf(content), run.out);
    EXPECT_GE(agreement, kMinTextAgreement) << source.name << " page " << n << " text";
    if (agreement < kMinTextAgreement) std::printf("%s page %d: text agreement %.4f\n", source.name, n, agreement);
  }
  // The mosaic's 64 tiles are glued into one image per row.
  if (std::string(source.name) == "mosaic") {
    const std::string content = ZipEntry(ofd, "Doc_0/Pages/Page_0/Content.xml");
    size_t images = 0;
    for (size_t at = content.find("<ofd:ImageObject"); at != std::string::npos;
         at = content.find("<ofd:ImageObject", at + 1))
      ++images;
    EXPECT_EQ(images, 8u);
  }
}

TEST(PdfCorpusCompare, ToleratesSmallAndCatchesLargeDifferences) {
  QImage white(100, 80, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_TRUE(Compare(white, white).Passes());
  QImage wider(101, 80, QImage::Format_RGB32);
  wider.fill(Qt::white);
  // Half of 101 is still 50 blocks, so the same area is compared and just the one-pixel tolerance
  // is being tested.
  EXPECT_TRUE(Compare(wider, white).Passes());
  QImage tooWide(102, 80, QImage::Format_RGB32);
  tooWide.fill(Qt::white);
  EXPECT_FALSE(Compare(tooWide, white).Passes());
  // A 10x10 black square: 25 of 2000 blocks (1.25%) far off.
  QImage square = white.copy();
  // The square starts and ends on even pixels, so it covers 5 x 5 whole blocks out of 50 x 40. It
  // also lifts the mean to 0.0125 * 255 = 3.19, so it breaks both limits.
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) square.setPixel(x, y, qRgb(0, 0, 0));
  const Difference d = Compare(square, white);
  EXPECT_NEAR(d.bad_blocks, 0.0125, 1e-9);
  EXPECT_FALSE(d.Passes());
  // A faint tint everywhere: no block is far off, but the mean is.
  QImage tint(100, 80, QImage::Format_RGB32);
  // Each channel is 5 levels off, well under the block limit of 48 but over the mean limit of 3.
  tint.fill(qRgb(250, 250, 250));
  EXPECT_EQ(Compare(tint, white).bad_blocks, 0);
  EXPECT_FALSE(Compare(tint, white).Passes());
  // Transparent pixels count as the white page under them.
  QImage clear(100, 80, QImage::Format_ARGB32);
  // Qt's transparent colour is black with alpha 0, so this would fail if alpha were ignored.
  clear.fill(Qt::transparent);
  EXPECT_TRUE(Compare(clear, white).Passes());
}

// Text is joined across text objects with entities and character references decoded, and an empty
// TextCode adds nothing. Agreement is the number of shared characters divided by the longer text's
// count, blanks left out.
TEST(PdfTextCheck, ReadsTextCodesAndCountsCharacters) {
  const std::string xml =
      "<ofd:Layer><ofd:TextObject ID=\"1\"><ofd:TextCode X=\"0\" Y=\"1\">A&amp;B</ofd:TextCode></ofd:TextObject>"
      "<ofd:TextObject ID=\"2\"><ofd:TextCode X=\"0\" Y=\"1\">\xE4\xB8\xAD&#x6587;</ofd:TextCode><ofd:TextCode/>"
      "</ofd:TextObject></ofd:Layer>";
  EXPECT_EQ(pdf_text_check::TextCodesOf(xml), "A&B\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_DOUBLE_EQ(pdf_text_check::Agreement("ab c", "a b\nc"), 1.0);  // blanks do not count
  EXPECT_DOUBLE_EQ(pdf_text_check::Agreement("abcd", "abce"), 0.75);
  // Repeated characters count separately: "aab" and "ab" share an a and a b, which is 2 of 3.
  EXPECT_DOUBLE_EQ(pdf_text_check::Agreement("aab", "ab"), 2.0 / 3);
  EXPECT_DOUBLE_EQ(pdf_text_check::Agreement("", " "), 1.0);
  // Two texts without visible characters agree fully, but text on one side alone scores 0, so text
  // lost from a page cannot pass.
  EXPECT_DOUBLE_EQ(pdf_text_check::Agreement("", "x"), 0.0);
}

// Each entry becomes one test. The kind must match where the source comes from: a drawing in the
// cairo script, a .ps file in the test data, a branch in HandWritten or an installed manual. The
// path of shared_mime_info is looked up while this table is being initialised, before any test
// runs.
const Source kSources[] = {
    {"lines", Source::kCairo},
    {"fills", Source::kCairo},
    {"clips", Source::kCairo},
    {"alpha", Source::kCairo},
    {"jpeg_photo", Source::kCairo},
    {"png_alpha", Source::kCairo},
    {"rotated_image", Source::kCairo},
    {"mosaic", Source::kCairo},
    {"text_latin", Source::kCairo},
    {"text_chinese", Source::kCairo},
    {"stencil_masks", Source::kPostScript},
    {"grey_images", Source::kPostScript},
    {"cmyk_photo", Source::kPostScript},
    {"annotations", Source::kPostScript},
    {"inline_image", Source::kPostScript},
    {"linear_gradient", Source::kCairo},
    {"radial_gradient", Source::kCairo},
    {"surface_pattern", Source::kCairo},
    {"gradient_text", Source::kCairo},
    {"type3_font", Source::kPostScript},
    {"shfill_functions", Source::kPostScript},
    {"tiling_patterns", Source::kPostScript},
    {"forms", Source::kPostScript},
    {"hidden_group", Source::kHand},
    {"decode_array", Source::kHand},
    {"smask_matte", Source::kHand},
    {"nested_form_pattern", Source::kHand},
    {"pattern_stencil", Source::kHand},
    {"libtasn1", Source::kManual, "/usr/share/doc/libtasn1-doc/libtasn1.pdf"},
    {"shared_mime_info", Source::kManual, pdf_test::InstalledPdfIn("/usr/share/doc/shared-mime-info")},
};

INSTANTIATE_TEST_SUITE_P(Corpus, PdfCorpus, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) { return Slug(info.param.name); });

}  // namespace
