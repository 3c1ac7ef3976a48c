// Images drawn much larger than their pixels, through the exports: a QR
// code of 33 modules one inch wide and a 1-bit scan carrying one, rendered
// by OfdtoImage and read back by zbar, and the drawn picture within a
// device pixel of the box it was placed in.
#include <cmath>
#include <cstdio>
#include <string>

#include "convert_test_util.h"

namespace {

using namespace convert_test;

using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

constexpr const char* kText = "counter 53: enlarged and in place";

class EnlargedImage : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    if (HasFatalFailure()) return;
    ofdToImage_ = library_->Get<OfdtoImageFn>("OfdtoImage");
    ASSERT_NE(ofdToImage_, nullptr);
  }

  // A 33 x 33 pixel QR code (one pixel a module, no margin) in the Pillow
  // mode given ('L' grey, '1' one bit).
  std::string QrImage(const std::string& mode) {
    const std::string raw = work_ + "/qr_raw.png", out = work_ + "/qr_" + mode + ".png";
    EXPECT_EQ(0, Shell("qrencode -v 4 -m 0 -s 1 -o " + Quote(raw) + " " + Quote(kText)).status);
    EXPECT_EQ(0, Shell("/usr/bin/python3 -c " +
                       Quote("import sys\nfrom PIL import Image\n"
                             "im = Image.open(sys.argv[1]).convert('L')\n"
                             "im.info.pop('transparency', None)\n"
                             "im.convert(sys.argv[2]).save(sys.argv[3])\n") +
                       " " + Quote(raw) + " " + mode + " " + Quote(out))
                     .status);
    return out;
  }

  // A package of one 100 x 100 mm page holding the image in the box.
  std::string PlacedOfd(const std::string& image, const std::string& box) {
    const std::string path = work_ + "/placed.ofd";
    const std::string script =
        "import zipfile, sys\n"
        "ns = 'http://www.ofdspec.org/2016'\n"
        "image, box, out = sys.argv[1], sys.argv[2], sys.argv[3]\n"
        "x, y, w, h = box.split()\n"
        "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('OFD.xml', '<ofd:OFD xmlns:ofd=\"%s\" DocType=\"OFD\" Version=\"1.0\"><ofd:DocBody>"
        "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>' % ns)\n"
        "z.writestr('Doc_0/Document.xml', '<ofd:Document xmlns:ofd=\"%s\"><ofd:CommonData><ofd:MaxUnitID>30"
        "</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 100 100</ofd:PhysicalBox></ofd:PageArea>"
        "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData>"
        "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>' % ns)\n"
        "z.writestr('Doc_0/DocumentRes.xml', '<ofd:Res xmlns:ofd=\"%s\" BaseLoc=\"Res\"><ofd:MultiMedias>"
        "<ofd:MultiMedia ID=\"5\" Type=\"Image\"><ofd:MediaFile>qr.png</ofd:MediaFile></ofd:MultiMedia>"
        "</ofd:MultiMedias></ofd:Res>' % ns)\n"
        "z.write(image, 'Doc_0/Res/qr.png')\n"
        "z.writestr('Doc_0/Pages/Page_0/Content.xml', '<ofd:Page xmlns:ofd=\"%s\"><ofd:Content><ofd:Layer ID=\"2\">"
        "<ofd:ImageObject ID=\"3\" ResourceID=\"5\" Boundary=\"%s\" CTM=\"%s 0 0 %s 0 0\"/></ofd:Layer></ofd:Content>"
        "</ofd:Page>' % (ns, box, w, h))\n"
        "z.close()\n";
    EXPECT_EQ(0, Shell("/usr/bin/python3 -c " + Quote(script) + " " + Quote(image) + " " + Quote(box) + " " +
                       Quote(path))
                     .status);
    return path;
  }

  // What zbar reads in the picture (its complaints about a missing
  // desktop bus left out).
  static std::string Decoded(const std::string& picture) {
    convert_test::Run run = Shell("{ zbarimg -q --raw " + Quote(picture) + " 2>/dev/null; }");
    return run.out.substr(0, run.out.find('\n'));
  }

  // The picture's width, then the box of its dark pixels as left, top,
  // right, bottom (right and bottom exclusive).
  static std::string InkBox(const std::string& picture) {
    convert_test::Run run = Shell("/usr/bin/python3 -c " +
                    Quote("import sys\nfrom PIL import Image\n"
                          "im = Image.open(sys.argv[1]).convert('L')\n"
                          "print(im.size[0], *im.point(lambda v: 255 if v < 128 else 0).getbbox())\n") +
                    " " + Quote(picture));
    return run.out.substr(0, run.out.find('\n'));
  }

  // Whether each edge of the ink box lies within one device pixel of the
  // placed box (millimetres on a page pageWidth millimetres wide; the
  // picture's own width gives the pixels a millimetre).
  static ::testing::AssertionResult WithinAPixel(const std::string& ink, double left, double top, double right,
                                                double bottom, double pageWidth) {
    double width = 0, got[4] = {0, 0, 0, 0};
    if (std::sscanf(ink.c_str(), "%lf %lf %lf %lf %lf", &width, &got[0], &got[1], &got[2], &got[3]) != 5)
      return ::testing::AssertionFailure() << "no ink box: " << ink;
    const double k = width / pageWidth;
    const double want[4] = {left * k, top * k, right * k, bottom * k};
    for (int i = 0; i < 4; ++i)
      if (std::fabs(got[i] - want[i]) > 1.0)
        return ::testing::AssertionFailure() << "ink box " << ink << ", placed " << want[0] << " " << want[1] << " "
                                             << want[2] << " " << want[3];
    return ::testing::AssertionSuccess();
  }

  OfdtoImageFn ofdToImage_ = nullptr;
};

TEST_F(EnlargedImage, QrCodeOneInchWideReadsAndStaysInItsBox) {
  // 33 modules one inch wide: 2.9, 4.5 and 9.1 device pixels a module.
  for (const char* mode : {"L", "1"}) {
    const std::string ofd = PlacedOfd(QrImage(mode), "20.3 30.7 25.4 25.4");
    for (int dpi : {96, 150, 300}) {
      SCOPED_TRACE(std::string(mode) + " at " + std::to_string(dpi) + " dpi");
      const std::string out = work_ + "/out_" + mode + std::to_string(dpi);
      ASSERT_TRUE(ofdToImage_(ofd.c_str(), out.c_str(), "png", dpi));
      const std::string picture = out + "/placed_1.png";
      EXPECT_EQ(Decoded(picture), kText);
      EXPECT_TRUE(WithinAPixel(InkBox(picture), 20.3, 30.7, 45.7, 56.1, 100));
    }
  }
}

TEST_F(EnlargedImage, OneBitScanWithAQrCodeReadsAtHigherResolutions) {
  // A scan at 150 dpi, 1 bit, G4, with the code 2 pixels a module at
  // (100, 150) pixels; the page is the scan's size in whole millimetres
  // (70 x 99), which the picture's pixels fill.
  const std::string scan = work_ + "/scan.tif", raw = work_ + "/qr_scan.png";
  ASSERT_EQ(0, Shell("qrencode -v 4 -m 0 -s 2 -o " + Quote(raw) + " " + Quote(kText)).status);
  ASSERT_EQ(0, Shell("/usr/bin/python3 -c " +
                     Quote("import sys\nfrom PIL import Image\n"
                           "page = Image.new('1', (413, 583), 1)\n"
                           "page.paste(Image.open(sys.argv[1]).convert('1'), (100, 150))\n"
                           "page.save(sys.argv[2], compression='group4', dpi=(150, 150))\n") +
                     " " + Quote(raw) + " " + Quote(scan))
                   .status);
  const std::string ofd = work_ + "/scan.ofd";
  ASSERT_TRUE(imageToOfd_(scan.c_str(), ofd.c_str(), 100));
  for (int dpi : {200, 300, 400}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::string out = work_ + "/scan_" + std::to_string(dpi);
    ASSERT_TRUE(ofdToImage_(ofd.c_str(), out.c_str(), "png", dpi));
    const std::string picture = out + "/scan_1.png";
    EXPECT_EQ(Decoded(picture), kText);
    const double px = 70.0 / 413, py = 99.0 / 583;  // millimetres a scan pixel
    EXPECT_TRUE(WithinAPixel(InkBox(picture), 100 * px, 150 * py, 166 * px, 216 * py, 70));
  }
}

}  // namespace
