// OfdtoImage through dlopen of the built library: page images by name,
// size and resolution, the dpi floor, and the failures with their log
// records.
#include <sys/stat.h>

#include <string>

#include "convert_test_util.h"

namespace {

using namespace convert_test;

using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

constexpr const char* kNs = "http://www.ofdspec.org/2016";

class OfdtoImageTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    if (HasFatalFailure()) return;
    ofdToImage_ = library_->Get<OfdtoImageFn>("OfdtoImage");
    ASSERT_NE(ofdToImage_, nullptr);
  }
  // A package of `pages` pages of width x height mm; page 1 has a red
  // square at its top-left corner, 10 mm wide. `broken` names a page
  // index whose content file is missing from the package.
  std::string MakeOfd(const std::string& name, int pages, const std::string& box = "0 0 210 297",
                      int broken = -1) {
    const std::string path = work_ + "/" + name;
    std::string script =
        "import zipfile, sys\n"
        "ns = '" + std::string(kNs) + "'\n"
        "pages, box, broken, out = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]\n"
        "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('OFD.xml', '<ofd:OFD xmlns:ofd=\"%s\" DocType=\"OFD\" Version=\"1.0\"><ofd:DocBody>"
        "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>' % ns)\n"
        "lst = ''.join('<ofd:Page ID=\"%d\" BaseLoc=\"Pages/Page_%d/Content.xml\"/>' % (100 + k, k) for k in range(pages))\n"
        "z.writestr('Doc_0/Document.xml', '<ofd:Document xmlns:ofd=\"%s\"><ofd:CommonData><ofd:MaxUnitID>300"
        "</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>%s</ofd:PhysicalBox></ofd:PageArea></ofd:CommonData>"
        "<ofd:Pages>%s</ofd:Pages></ofd:Document>' % (ns, box, lst))\n"
        "red = '<ofd:Layer ID=\"11\"><ofd:PathObject ID=\"12\" Boundary=\"0 0 10 10\" Fill=\"true\" Stroke=\"false\">"
        "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C"
        "</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>'\n"
        "for k in range(pages):\n"
        "    if k == broken: continue\n"
        "    z.writestr('Doc_0/Pages/Page_%d/Content.xml' % k, '<ofd:Page xmlns:ofd=\"%s\"><ofd:Content>%s"
        "</ofd:Content></ofd:Page>' % (ns, red if k == 0 else ''))\n"
        "z.close()\n";
    EXPECT_EQ(0, Shell("/usr/bin/python3 -c " + Quote(script) + " " + std::to_string(pages) + " " + Quote(box) +
                       " " + std::to_string(broken) + " " + Quote(path))
                     .status);
    return path;
  }
  OfdtoImageFn ofdToImage_ = nullptr;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TEST_F(OfdtoImageTest, EveryPageToOneImageNamedAfterTheSource) {
  const std::string src = MakeOfd("report.final.ofd", 2);
  for (const std::string dest : {work_ + "/out", work_ + "/out2/"}) {
    SCOPED_TRACE(dest);
    EXPECT_TRUE(ofdToImage_(src.c_str(), dest.c_str(), "png", 96));
    const std::string folder = dest.back() == '/' ? dest : dest + "/";
    EXPECT_EQ("794 1123 96", ImageFacts(folder + "report_1.png"));
    EXPECT_EQ("794 1123 96", ImageFacts(folder + "report_2.png"));
    EXPECT_FALSE(Exists(folder + "report_3.png"));
  }
  // 3779 dots per metre is stored in the PNG's pHYs chunk.
  const std::string png = ReadAll(work_ + "/out/report_1.png");
  const size_t phys = png.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(png[phys + 4 + i])); };
  EXPECT_EQ(3779u, (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3));
  // The red square of page 1, 10 mm at 96 dpi: about 38 pixels.
  convert_test::Run probe = Shell("/usr/bin/python3 -c " +
                    Quote("from PIL import Image\nimport sys\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                          "print(im.getpixel((18, 18)), im.getpixel((60, 60)))\n") +
                    " " + Quote(work_ + "/out/report_1.png"));
  EXPECT_EQ("(255, 0, 0) (255, 255, 255)\n", probe.out);
}

TEST_F(OfdtoImageTest, WindowsFormDestinationAndDpiFloor) {
  const std::string src = MakeOfd("a.ofd", 1, "0 0 100 50");
  // The platform maps drive Z: onto the host's root.
  const std::string dest = "Z:" + work_ + "/win";
  EXPECT_TRUE(ofdToImage_(src.c_str(), dest.c_str(), "bmp", 50));
  EXPECT_EQ("295 148 75", ImageFacts(work_ + "/win/a_1.bmp"));
  EXPECT_NE(LogText().find("orginal dpi is 50 ,set min 75 dpi"), std::string::npos);
}

TEST_F(OfdtoImageTest, Failures) {
  EXPECT_FALSE(ofdToImage_((work_ + "/missing.ofd").c_str(), (work_ + "/o").c_str(), "png", 96));
  EXPECT_NE(LogText().find("pRFDocument is NULL"), std::string::npos);

  const std::string src = MakeOfd("b.ofd", 1, "0 0 50 50");
  WriteAll(work_ + "/file", "x");
  EXPECT_FALSE(ofdToImage_(src.c_str(), (work_ + "/file/sub").c_str(), "png", 96));
  EXPECT_NE(LogText().find(work_ + "/file/sub mkpath false"), std::string::npos);
  EXPECT_NE(LogText().find("pageImage save false"), std::string::npos);

  // One page of three whose content file is missing: the others still
  // save, but the call fails.
  const std::string three = MakeOfd("c.ofd", 3, "0 0 50 50", 1);
  EXPECT_FALSE(ofdToImage_(three.c_str(), (work_ + "/c").c_str(), "png", 96));
  EXPECT_TRUE(Exists(work_ + "/c/c_1.png"));
  EXPECT_FALSE(Exists(work_ + "/c/c_2.png"));
  EXPECT_TRUE(Exists(work_ + "/c/c_3.png"));
  EXPECT_NE(LogText().find("pageindex is 1,dib is NULL."), std::string::npos);
  // An unknown suffix saves nothing, so the call fails.
  EXPECT_FALSE(ofdToImage_(three.c_str(), (work_ + "/d").c_str(), "nosuchformat", 96));
}

}  // namespace
