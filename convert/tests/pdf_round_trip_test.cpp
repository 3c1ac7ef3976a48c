// PDF pages through PdftoOfd and back to pictures through OfdtoImage,
// compared with poppler's own rendering of the PDF (pdftoppm): radial
// gradients on turned and mirrored pages.
#include <string>
#include <vector>

#include "convert_test_util.h"
#include "pdf_writer.h"

namespace {

using namespace convert_test;

using PdftoOfdFn = bool (*)(const char*, const char*);
using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

class PdfRoundTrip : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    if (HasFatalFailure()) return;
    pdfToOfd_ = library_->Get<PdftoOfdFn>("PdftoOfd");
    ofdToImage_ = library_->Get<OfdtoImageFn>("OfdtoImage");
    ASSERT_NE(pdfToOfd_, nullptr);
    ASSERT_NE(ofdToImage_, nullptr);
  }

  // A one-page PDF of 240 x 120 points turned by `rotate`, with the content
  // and the resources given.
  std::string Page(const std::string& name, int rotate, const std::string& content, const std::string& resources) {
    const std::string path = work_ + "/" + name + ".pdf";
    WriteAll(path, pdf_test::WritePdf({
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 120] /Rotate " + std::to_string(rotate) +
                           " /Resources " + resources + " /Contents 4 0 R >>",
                       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   }));
    return path;
  }

  // The PDF converted and rendered at 96 dpi, beside pdftoppm's picture of
  // it: "size_dx size_dy far_percent mean_difference", where far pixels
  // differ by more than 48 in some channel.
  std::string CompareWithPdftoppm(const std::string& pdf) {
    const std::string ofd = pdf + ".ofd", ours = pdf + "_ours", theirs = pdf + "_poppler";
    if (!pdfToOfd_(pdf.c_str(), ofd.c_str())) return "PdftoOfd failed";
    if (!ofdToImage_(ofd.c_str(), ours.c_str(), "png", 96)) return "OfdtoImage failed";
    if (Shell("pdftoppm -r 96 -png -singlefile " + Quote(pdf) + " " + Quote(theirs)).status != 0) return "pdftoppm";
    const std::string base = pdf.substr(pdf.rfind('/') + 1, pdf.size() - pdf.rfind('/') - 5);
    convert_test::Run run = Shell(
        "/usr/bin/python3 -c " +
        Quote("import sys\nfrom PIL import Image, ImageChops\n"
              "a = Image.open(sys.argv[1]).convert('RGB'); b = Image.open(sys.argv[2]).convert('RGB')\n"
              "w, h = min(a.size[0], b.size[0]), min(a.size[1], b.size[1])\n"
              "d = ImageChops.difference(a.crop((0, 0, w, h)), b.crop((0, 0, w, h)))\n"
              "px = list(d.getdata())\n"
              "far = sum(1 for p in px if max(p) > 48)\n"
              "mean = sum(sum(p) for p in px) / (3.0 * len(px))\n"
              "print(abs(a.size[0] - b.size[0]), abs(a.size[1] - b.size[1]), round(100.0 * far / len(px), 2),"
              " round(mean, 2))\n") +
        " " + Quote(ours + "/" + base + "_1.png") + " " + Quote(theirs + ".png"));
    return run.out.substr(0, run.out.find('\n'));
  }

  PdftoOfdFn pdfToOfd_ = nullptr;
  OfdtoImageFn ofdToImage_ = nullptr;
};

// Reads "dx dy far mean" and checks it against the limits.
::testing::AssertionResult Close(const std::string& figures) {
  int dx = -1, dy = -1;
  double far = 100, mean = 255;
  if (std::sscanf(figures.c_str(), "%d %d %lf %lf", &dx, &dy, &far, &mean) != 4)
    return ::testing::AssertionFailure() << figures;
  if (dx > 1 || dy > 1 || far > 2.0 || mean > 4.0) return ::testing::AssertionFailure() << figures;
  return ::testing::AssertionSuccess() << figures;
}

TEST_F(PdfRoundTrip, RadialGradientsOnTurnedAndMirroredPages) {
  // Left: a radial shading painted by sh inside a clip, its circles off
  // centre so that a wrong turn shows; right: the same gradient as the
  // pattern colour of a rectangle. Mirrored pages flip the content with
  // the page's matrix and the pattern with its own.
  const std::string shading =
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [%X 70 4 %Y 55 48] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0] /C1 [0 0 0.8] /N 1 >> >>";
  auto at = [&](int x0, int x1) {
    std::string s = shading;
    s.replace(s.find("%X"), 2, std::to_string(x0));
    s.replace(s.find("%Y"), 2, std::to_string(x1));
    return s;
  };
  for (bool mirrored : {false, true}) {
    const std::string flip = mirrored ? "-1 0 0 1 240 0 cm " : "";
    const std::string matrix = mirrored ? " /Matrix [-1 0 0 1 240 0]" : "";
    const std::string resources = "<< /Shading << /S " + at(50, 60) + " >> /Pattern << /P << /PatternType 2" +
                                  matrix + " /Shading " + at(170, 180) + " >> >> >>";
    const std::string content = "q " + flip + "10 10 100 100 re W n /S sh Q " +
                                "q /Pattern cs /P scn 130 10 100 100 re f Q";
    for (int rotate : {0, 90, 180, 270}) {
      const std::string name = std::string(mirrored ? "mirrored" : "upright") + std::to_string(rotate);
      SCOPED_TRACE(name);
      EXPECT_TRUE(Close(CompareWithPdftoppm(Page(name, rotate, content, resources))));
    }
  }
}

}  // namespace
