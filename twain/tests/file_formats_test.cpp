// Files written by the source in every format the control can ask for,
// read back with FreeImage (kept apart from the platform headers, whose
// Windows records FreeImage declares again).
#include "image_readback.h"
#include "scanner_session.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

using velmora_test::Image;
using velmora_test::ReadFile;
using velmora_test::ScannerSession;

namespace {

// Top-down packed rows of a FreeImage bitmap (colour as R, G, B).
Image FromFreeImage(const std::string& path) {
  // A file that is missing or unreadable comes back as this empty image, so the callers' size
  // checks fail instead of crashing.
  Image img;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  FIBITMAP* bmp = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, path.c_str(), 0);
  if (!bmp) return img;
  img.width = static_cast<int>(FreeImage_GetWidth(bmp));
  img.height = static_cast<int>(FreeImage_GetHeight(bmp));
  img.bits = static_cast<int>(FreeImage_GetBPP(bmp));
  for (int y = 0; y < img.height; ++y) {
    // FreeImage counts scan lines from the bottom, so line height - 1 is the top row. Only
    // RowBytes() bytes are taken, which leaves out the padding at the end of each line.
    const BYTE* line = FreeImage_GetScanLine(bmp, img.height - 1 - y);
    for (int i = 0; i < img.RowBytes(); ++i) {
      BYTE b = line[i];
      if (img.bits == 24) {
        int x = i / 3, c = i % 3;
        // FreeImage's channel order depends on the platform, so its own offsets are used. With
        // blue first, byte 3 of the output (pixel 1, red) is read from line[3 + 2].
        int from = c == 0 ? FI_RGBA_RED : c == 1 ? FI_RGBA_GREEN : FI_RGBA_BLUE;
        b = line[x * 3 + from];
      }
      img.rows.push_back(b);
    }
  }
  FreeImage_Unload(bmp);
  return img;
}

double MeanDifference(const Image& a, const Image& b) {
  // The huge value makes images of different size fail every "less than" check, and the test for
  // empty rows keeps the division below from being by zero.
  if (a.rows.size() != b.rows.size() || a.rows.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rows.size(); ++i) sum += std::abs(int(a.rows[i]) - int(b.rows[i]));
  return sum / static_cast<double>(a.rows.size());
}

// Without loss the rows must be equal byte for byte; with loss only their mean difference is
// limited.
struct FormatCase {
  int format;
  int colour;
  const char* ext;
  bool lossless;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
  return os << "format " << c.format << " colour " << c.colour;
}

}  // namespace

class FileFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FileFormat, ReadsBackAsScanned) {
  const FormatCase& c = GetParam();
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\n");
  // LoadAndScan only tells that the session was set up and StartScan returned. Whether a page was
  // written shows when the file is read back.
  ASSERT_TRUE(s.LoadAndScan(1, c.colour, 100, c.format));
  Image ours = FromFreeImage(s.Pic(std::string("page_01") + c.ext));
  const char* mode = c.colour == 2 ? "Color" : "Gray";
  // scanimage inherits SANE_CONFIG_DIR from this process, and the ScannerSession constructor sets
  // it. The session must therefore exist before the reference is taken, or the two would not read
  // the same backend settings.
  Image reference = velmora_test::Reference(mode, 8, 100);
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  ASSERT_EQ(ours.bits, reference.bits);
  if (c.lossless)
    EXPECT_EQ(ours.rows, reference.rows);
  else
    EXPECT_LT(MeanDifference(ours, reference), 30.0);  // twice JPEG (source, then converter); noise is about 85
}

INSTANTIATE_TEST_SUITE_P(Transfer, FileFormat,
                         ::testing::Values(FormatCase{0, 2, ".jpg", false}, FormatCase{0, 1, ".jpg", false},
                                           FormatCase{1, 2, ".tif", true}, FormatCase{1, 1, ".tif", true},
                                           FormatCase{2, 2, ".bmp", true}, FormatCase{2, 1, ".bmp", true}));

TEST(Transfer, PdfHoldsOnePageOfTheImage) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(1, 2, 100, 3));
  std::string pdf = ReadFile(s.Pic("page_01.pdf"));
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  Image reference = velmora_test::Reference("Color", 8, 100);
  // The image's dictionary is searched as plain text, so the size must stand in the PDF
  // uncompressed.
  EXPECT_NE(pdf.find("/Width " + std::to_string(reference.width)), std::string::npos);
  EXPECT_NE(pdf.find("/Height " + std::to_string(reference.height)), std::string::npos);
  // This filter name means that the page's image is stored as JPEG data.
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

// ---------------------------------------------------------------- names and contents

// Native transfers deliver a bitmap and memory transfers rows; the file
// holds the format its name says all the same, at the scan's resolution.
struct AgreementCase {
  int mode;    // 2 native, 3 memory
  int colour;  // 0 black and white, 1 grey, 2 colour
  int format;  // 0 JPEG, 1 TIFF, 2 BMP, 3 PDF
};

std::ostream& operator<<(std::ostream& os, const AgreementCase& c) {
  return os << "mode " << c.mode << " colour " << c.colour << " format " << c.format;
}

class NameAndContent : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(NameAndContent, TheFileHoldsWhatItsNameSays) {
  const AgreementCase& c = GetParam();
  velmora_test::Backend backend;
  // The inner quotes belong to the value in test.conf. The reference below has to ask scanimage
  // for the same picture, or the two pages would differ.
  backend.options["test-picture"] = "\"Grid\"";
  ScannerSession s(backend);
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(c.mode, c.colour, 100, c.format));
  const char* ext[] = {".jpg", ".tif", ".bmp", ".pdf"};
  const std::string path = s.Pic(std::string("page_01") + ext[c.format]);
  const std::string data = ReadFile(path);
  const char* mode = c.colour == 2 ? "Color" : "Gray";
  // Black and white is the Gray mode at depth 1, which scanimage delivers as a 1-bit image.
  Image reference = velmora_test::Reference(mode, c.colour == 0 ? 1 : 8, 100, "--test-picture Grid");
  // If scanimage failed, its width would be 0 and would equal that of an unreadable file, so the
  // comparison further down would prove nothing.
  ASSERT_GT(reference.width, 0);
  if (c.format == 3) {
    ASSERT_EQ(data.substr(0, 5), "%PDF-");
    EXPECT_NE(data.find("/Width " + std::to_string(reference.width)), std::string::npos);
    EXPECT_NE(data.find("/Height " + std::to_string(reference.height)), std::string::npos);
    // One point per pixel at 72 dpi: the page is the scanned paper's size.
    size_t box = data.find("/MediaBox");
    ASSERT_NE(box, std::string::npos);
    double x0 = -1, y0 = -1, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(data.c_str() + box, "/MediaBox [ %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
    // A PDF point is 1/72 inch, so at 100 dpi a row of 50 pixels would be 36 points wide.
    EXPECT_NEAR(x1, reference.width * 72.0 / 100, 0.01);
    EXPECT_NEAR(y1, reference.height * 72.0 / 100, 0.01);
    return;
  }
  // Indexed by format; PDF has already returned above. A TIFF's fourth byte is zero and is left
  // out, because strlen would stop there anyway.
  const char* magic[] = {"\xFF\xD8\xFF", "II*", "BM"};
  ASSERT_EQ(data.substr(0, std::strlen(magic[c.format])), magic[c.format]);
  FIBITMAP* bmp = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  ASSERT_NE(bmp, nullptr);
  // The resolution is held as whole dots per metre: 100 dpi is stored as 3937, which converts back
  // to 99.9998, hence the rounding.
  EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterX(bmp) * 0.0254), 100);
  EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterY(bmp) * 0.0254), 100);
  FreeImage_Unload(bmp);
  Image ours = FromFreeImage(path);
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  if (c.format == 0) {
    // JPEG has no 1-bit form: black and white becomes 8-bit grey.
    ASSERT_EQ(ours.bits, c.colour == 2 ? 24 : 8);
    if (c.colour == 0) {
      Image grey = reference;
      grey.bits = 8;
      grey.rows.clear();
      for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
          // Eight pixels share a byte, with the leftmost in the highest bit. Pixel 10 of a row is
          // in its second byte, at bit 7 - 2 = 5. A set bit is white and becomes 255.
          uint8_t byte = reference.rows[static_cast<size_t>(y) * reference.RowBytes() + x / 8];
          grey.rows.push_back(byte >> (7 - x % 8) & 1 ? 255 : 0);
        }
      // The expanded copy has one byte per pixel like the JPEG, which MeanDifference needs since
      // it compares only rows of equal length.
      reference = grey;
    }
    EXPECT_LT(MeanDifference(ours, reference), 30.0);
  } else {
    EXPECT_EQ(ours.bits, reference.bits);
    // In 1-bit rows the bits past the last pixel may differ between the two writers, so the rows
    // are not compared as whole vectors.
    EXPECT_TRUE(velmora_test::SamePixels(ours, reference));
  }
}

// Every combination of two modes, three colours and four formats, 24 cases in all.
std::vector<AgreementCase> AgreementCases() {
  std::vector<AgreementCase> cases;
  for (int mode : {2, 3})
    for (int colour : {0, 1, 2})
      for (int format : {0, 1, 2, 3}) cases.push_back({mode, colour, format});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Transfer, NameAndContent, ::testing::ValuesIn(AgreementCases()));
