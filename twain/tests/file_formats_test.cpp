// Files written by the source in every format the control can ask for,
// read back with FreeImage (kept apart from the platform headers, whose
// Windows records FreeImage declares again).
#include "image_readback.h"
#include "scanner_session.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using velmora_test::Image;
using velmora_test::ReadFile;
using velmora_test::ScannerSession;

namespace {

// Top-down packed rows of a FreeImage bitmap (colour as R, G, B).
Image FromFreeImage(const std::string& path) {
  Image img;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  FIBITMAP* bmp = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, path.c_str(), 0);
  if (!bmp) return img;
  img.width = static_cast<int>(FreeImage_GetWidth(bmp));
  img.height = static_cast<int>(FreeImage_GetHeight(bmp));
  img.bits = static_cast<int>(FreeImage_GetBPP(bmp));
  for (int y = 0; y < img.height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(bmp, img.height - 1 - y);
    for (int i = 0; i < img.RowBytes(); ++i) {
      BYTE b = line[i];
      if (img.bits == 24) {
        int x = i / 3, c = i % 3;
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
  if (a.rows.size() != b.rows.size() || a.rows.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.rows.size(); ++i) sum += std::abs(int(a.rows[i]) - int(b.rows[i]));
  return sum / static_cast<double>(a.rows.size());
}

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
  ASSERT_TRUE(s.LoadAndScan(1, c.colour, 100, c.format));
  Image ours = FromFreeImage(s.Pic(std::string("page_01") + c.ext));
  const char* mode = c.colour == 2 ? "Color" : "Gray";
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
  EXPECT_NE(pdf.find("/Width " + std::to_string(reference.width)), std::string::npos);
  EXPECT_NE(pdf.find("/Height " + std::to_string(reference.height)), std::string::npos);
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}
